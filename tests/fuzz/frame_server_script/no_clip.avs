SetMemoryMax(64)
DirectshowSource("")
return last
