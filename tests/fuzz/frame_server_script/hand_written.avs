# a script of my own
setmemorymax( 8192 )

DIRECTSHOWSOURCE ( "clip.mp4" , fps = 23.976, audio=false, convertfps=true ) # relative
last
RETURN   LAST
this line is never read
