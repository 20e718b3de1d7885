/*
 * Joins the product line and one fixed block of text into the command summary. It keeps no state
 * and prints nothing: callers get the string and choose the stream. The options, defaults and exit
 * statuses are plain text here, tied to no parser or constant, so a change to how arguments are
 * read or which status is returned must be carried over by hand.
 */
#include "startup/usage_text.h"

#include "version.h"

namespace stillreel {

// The result already ends in a newline, and each call builds a new string.
std::string UsageText() {
  // The adjacent literals merge into one before the + is applied, so each output line needs its
  // own \n and no operator between the pieces. Descriptions start after 14 characters: two spaces,
  // then a name padded to 12. "--thumbnail" has 11 characters and leaves just one space, so a
  // longer option name would push its description out of the column, and continuation lines are
  // indented by the same 14 spaces.
  return ProductLine() +
         " - a still or a contact sheet of a video\n"
         "\n"
         "Usage: stillreel [--headless] [VIDEO]\n"
         "       stillreel [--headless] [/i VIDEO] [/o PICTURE] [/p SECONDS] [/s WxH] [/m CxR] [/q QUALITY]\n"
         "                 [/a 0|1] [/x]\n"
         "       stillreel --batch [options] PATH...         (stillreel --batch --help)\n"
         "       stillreel --thumbnail -s SIZE INPUT OUTPUT  (stillreel --thumbnail --help)\n"
         "       stillreel --previews DIR [--interval MS] [--tile CxR] [--width W]\n"
         "                 [--formats vtt,hls,bif] [--quality Q] [--skip-existing] VIDEO...\n"
         "       stillreel --help | -h | --version\n"
         "\n"
         "  VIDEO       a path alone (spaces allowed) names the video\n"
         "  /i VIDEO    the video; once an option is given, only /i names it\n"
         "  /o PICTURE  where the picture goes (JPEG data whatever the extension);\n"
         "              default: the video's path with its extension replaced by .jpg\n"
         "              (the settings' Format=png or webp: that format and extension)\n"
         "              (a file there that Stillreel did not make is left: name it with /o);\n"
         "              - writes it to standard output (headless runs only)\n"
         "  /p SECONDS  whole seconds into the video of a single still\n"
         "  /s WxH      size of each frame picture; empty: the video's own size\n"
         "  /m CxR      grid of the contact sheet; 1x1 makes a single still\n"
         "  /q QUALITY  JPEG quality, 0 to 255\n"
         "  /a 0|1      1 sends .avi and .divx files through the frame server too\n"
         "  /x          close the window when the job is done\n"
         "  --headless  no window, whatever the display: make the picture and end\n"
         "  --batch     pictures of every video and folder named, several at a time\n"
         "  --thumbnail a file manager's thumbnail of one video\n"
         "\n"
         "An option starts at a \"/\" that begins the arguments or follows a space, and\n"
         "is one of the letters above (either case) followed by a space or the end.\n"
         "Any other argument that starts with \"-\" is refused (status 2), except right\n"
         "after a /-option: reach a file named -x.mp4 as /i -x.mp4 or ./-x.mp4.\n"
         "Defaults come from the first settings file found: stillreel.ini beside the\n"
         "program, ~/.config/stillreel/stillreel.ini, or the installed defaults in\n"
         "PREFIX/share/stillreel/stillreel.ini.\n"
         "Without a display, or with --headless, the job runs headless and the program\n"
         "ends after it; headless runs go side by side, window sessions one at a time.\n"
         "\n"
         "Exit status: 0 picture saved, 1 job failed, 2 unusable command line or\n"
         "missing frame server, 3 another window session is running.\n";
}

}  // namespace stillreel
