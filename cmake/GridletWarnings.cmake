# gridlet_warnings: the warning set every target of ours links to.
# gridlet_sanitizers: AddressSanitizer and UndefinedBehaviorSanitizer, errors
# fatal, with the standard library's own checks (bounds of operator[], front()
# of an empty container ...) through _GLIBCXX_ASSERTIONS (GRIDLET_SANITIZE);
# or ThreadSanitizer (GRIDLET_TSAN). The two exclude each other.
add_library(gridlet_warnings INTERFACE)
target_compile_features(gridlet_warnings INTERFACE cxx_std_20)
target_compile_options(gridlet_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -Wpedantic>
  $<$<BOOL:${GRIDLET_WERROR}>:-Werror>)

add_library(gridlet_sanitizers INTERFACE)
if(GRIDLET_SANITIZE)
  target_compile_options(gridlet_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(gridlet_sanitizers INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(gridlet_sanitizers INTERFACE _GLIBCXX_ASSERTIONS)
elseif(GRIDLET_TSAN)
  target_compile_options(gridlet_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(gridlet_sanitizers INTERFACE -fsanitize=thread)
endif()
target_link_libraries(gridlet_warnings INTERFACE gridlet_sanitizers)
