#!/usr/bin/env python3
"""Validates a picture's record against the record schema: validate_record.py SCHEMA RECORD.
Exit status 0 when valid; 1 with the validator's reasons on standard error."""
import json
import sys

import jsonschema


def main():
    schema_path, record_path = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    with open(record_path, "rb") as f:
        record = json.loads(f.read().decode("utf-8"))
    errors = sorted(jsonschema.Draft202012Validator(schema).iter_errors(record), key=str)
    for error in errors:
        print(f"{record_path}: {'/'.join(map(str, error.absolute_path))}: {error.message}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
