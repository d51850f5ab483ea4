/* The image decoder that the ICO decoder hands embedded PNG entries to: Debian's stb_image, the
   library the program links, compiled here from its header so that the fuzzer's coverage and the
   sanitizers reach into it. The system's build of it is neither instrumented nor checked. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
