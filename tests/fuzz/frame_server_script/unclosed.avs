DirectshowSource("/v/a.mkv
return last
