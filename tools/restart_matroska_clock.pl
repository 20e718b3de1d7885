#!/usr/bin/env perl
# Makes a Matroska file whose clock restarts: every cluster (and cue) at or
# after FROM_MS milliseconds moves back by that much, as when two recordings
# are joined without shifting the second. Needs a file written without CRC-32
# elements (the muxer's -write_crc32 0), since the values change in place.
#   FROM_MS=3000 perl restart_matroska_clock.pl < in.mkv > out.mkv
use strict;
my $data = do { local $/; <STDIN> };
sub vint { my ($at, $keep) = @_; my $first = ord(substr($data, $at, 1)); my $len = 1;
  $len++ while $len <= 8 && !($first & (0x80 >> ($len - 1)));
  my $value = $keep ? $first : ($first & (0xFF >> $len));
  $value = $value * 256 + ord(substr($data, $at + $_, 1)) for 1 .. $len - 1;
  return ($value, $len); }
sub shift_uint { my ($at) = @_;   # an unsigned element at $at: its ID, size and value
  my (undef, $idLen) = vint($at, 1); my ($size, $sizeLen) = vint($at + $idLen, 0);
  return 0 if $size < 1 || $size > 8;
  my $valueAt = $at + $idLen + $sizeLen; my $value = 0;
  $value = $value * 256 + ord(substr($data, $valueAt + $_, 1)) for 0 .. $size - 1;
  return 1 if $value < $ENV{FROM_MS};
  $value -= $ENV{FROM_MS};
  for my $i (reverse 0 .. $size - 1) { substr($data, $valueAt + $i, 1) = chr($value % 256); $value = int($value / 256); }
  return 1;
}
my $cues = rindex($data, "\x1C\x53\xBB\x6B");   # the Cues themselves, after the SeekHead names them
die "no cues\n" if $cues < 0;
my $shifted = 0;
while ($data =~ /\x1F\x43\xB6\x75/g) {   # Cluster: its Timestamp comes first
  my $at = pos($data);
  last if $at > $cues;
  my (undef, $sizeLen) = vint($at, 0);
  my $child = $at + $sizeLen;
  $shifted++ if substr($data, $child, 1) eq "\xE7" && shift_uint($child);
}
pos($data) = $cues;
while ($data =~ /\xBB[\x80-\xFF]\xB3/g) { shift_uint(pos($data) - 1); }   # CuePoint's CueTime
die "no clusters\n" unless $shifted;
print $data;
