#!/usr/bin/env perl
# Makes an MPEG-2 video stream soft-telecined: every other frame picture (in
# the order coded) is marked progressive with its first field repeated, so
# that it is shown for three fields and the others for two, as 3:2 pulldown
# shows film. The stream must be an interlaced sequence of frame pictures.
#   perl soft_telecine.pl < in.m2v > out.m2v
use strict;
use warnings;

my $data = do { local $/; <STDIN> };
my $pictures = 0;
my @marked;
while ($data =~ /\x00\x00\x01\xB5/g) {
  my $at = pos($data);
  next unless (ord(substr($data, $at, 1)) >> 4) == 8;  # a picture coding extension
  push @marked, $at if ($pictures++ % 2) == 1;
}
# Changed after the search, which a change to the string would restart.
for my $at (@marked) {
  substr($data, $at + 3, 1) = chr(ord(substr($data, $at + 3, 1)) | 0x02);  # repeat_first_field
  substr($data, $at + 4, 1) = chr(ord(substr($data, $at + 4, 1)) | 0x80);  # progressive_frame
}
die "soft_telecine.pl: no picture coding extension\n" unless $pictures;
print $data;
