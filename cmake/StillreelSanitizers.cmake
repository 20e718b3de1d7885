if(STILLREEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer sees only what is built with it: the project's own code.
# FFmpeg's threads synchronise through pthreads, which it does see; Qt's own
# locks it does not, so the tsan preset keeps to the video layer's tests.
if(STILLREEL_SANITIZE_THREAD)
  if(STILLREEL_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
