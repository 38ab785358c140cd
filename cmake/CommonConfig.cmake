# One interface target that every tavo target links: standard, warnings, sanitizers.
add_library(tavo_common INTERFACE)
target_compile_features(tavo_common INTERFACE cxx_std_20)
target_compile_options(tavo_common INTERFACE -Wall -Wextra -Wpedantic)
if(TAVO_WERROR)
  target_compile_options(tavo_common INTERFACE -Werror)
endif()
if(TAVO_SANITIZE)
  target_compile_options(tavo_common INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                               -fno-sanitize-recover=undefined)
  target_link_options(tavo_common INTERFACE -fsanitize=address,undefined)
endif()
