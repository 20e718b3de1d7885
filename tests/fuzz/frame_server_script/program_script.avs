SetMemoryMax(32)
DirectshowSource("/home/u/My Clips/a b.mkv")
return last

