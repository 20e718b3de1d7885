#!/usr/bin/env perl
# Makes a Matroska file whose clock restarts: every cluster (and cue) at or
# after FROM_MS milliseconds moves back by that much, as when two recordings
# are joined without shifting the second. The values change in place, so the
# file must have been written without CRC-32 elements (-write_crc32 0).
#   FROM_MS=3000 perl restart_matroska_clock.pl < in.mkv > out.mkv
use strict;
use warnings;

my $data = do { local $/; <STDIN> };
my $from = $ENV{FROM_MS} // die "FROM_MS is not set\n";

# An EBML variable-size integer at $at: its value (with the length marker
# when $keep) and its length.
sub vint {
  my ($at, $keep) = @_;
  my $first = ord(substr($data, $at, 1));
  my $length = 1;
  $length++ while $length <= 8 && !($first & (0x80 >> ($length - 1)));
  my $value = $keep ? $first : ($first & (0xFF >> $length));
  $value = $value * 256 + ord(substr($data, $at + $_, 1)) for 1 .. $length - 1;
  return ($value, $length);
}

# Moves the unsigned element at $at back by $from when it is at least that.
sub shift_uint {
  my ($at) = @_;
  my (undef, $idLength) = vint($at, 1);
  my ($size, $sizeLength) = vint($at + $idLength, 0);
  return 0 if $size < 1 || $size > 8;
  my $valueAt = $at + $idLength + $sizeLength;
  my $value = 0;
  $value = $value * 256 + ord(substr($data, $valueAt + $_, 1)) for 0 .. $size - 1;
  return 1 if $value < $from;
  $value -= $from;
  for my $i (reverse 0 .. $size - 1) {
    substr($data, $valueAt + $i, 1) = chr($value % 256);
    $value = int($value / 256);
  }
  return 1;
}

# The Cues themselves come last; the SeekHead near the top names their ID too.
my $cues = rindex($data, "\x1C\x53\xBB\x6B");
die "no cues\n" if $cues < 0;
my $shifted = 0;
while ($data =~ /\x1F\x43\xB6\x75/g) {  # a Cluster: its Timestamp comes first
  my $at = pos($data);
  last if $at > $cues;
  my (undef, $sizeLength) = vint($at, 0);
  my $child = $at + $sizeLength;
  $shifted++ if substr($data, $child, 1) eq "\xE7" && shift_uint($child);
}
pos($data) = $cues;
while ($data =~ /\xBB[\x80-\xFF]\xB3/g) {  # a CuePoint's CueTime
  shift_uint(pos($data) - 1);
}
die "no clusters\n" unless $shifted;
print $data;
