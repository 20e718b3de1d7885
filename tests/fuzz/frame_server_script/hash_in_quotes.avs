DirectshowSource("/v/#1 'take'.mkv") # "odd"
SetMemoryMax(99999999999999999999)
