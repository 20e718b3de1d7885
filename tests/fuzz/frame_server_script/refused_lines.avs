SetMemoryMax(-5)
DirectshowSource("a.mkv", 12)
Import("other.avs")
