# Compile options shared by every target of the project.
add_library(qrb_options INTERFACE)
target_compile_options(qrb_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2)
target_compile_definitions(qrb_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QRB_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} QRB_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  QRB_VERSION_PATCH=${PROJECT_VERSION_PATCH} QRB_VERSION_BUILD=${PROJECT_VERSION_TWEAK})
target_include_directories(qrb_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
if(QRB_FUZZ)
  # Every core library is instrumented for coverage; the targets add the fuzzer's main.
  target_compile_options(qrb_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(qrb_options INTERFACE -fsanitize=address,undefined)
elseif(QRB_SANITIZE)
  target_compile_options(qrb_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qrb_options INTERFACE -fsanitize=address,undefined)
endif()

# qrb_core_library(NAME sources... DEPS libs...) - one static library per subsystem
# of the core; none of them may link Qt Widgets.
function(qrb_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC qrb_options Qt6::Core ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY QRB_CORE_LIBRARIES ${name})
endfunction()

# qrb_gtest(NAME [GUI] SOURCES sources... DEPS libs... [TIMEOUT s]) - a GoogleTest
# executable registered with CTest; GUI gives it a QApplication (widget tests).
# Tests run with their own writable folder and settings (QUORBIS_HOME) and the
# language files of the source tree (QUORBIS_DATA).
function(qrb_gtest name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set(support qrb_testsupport)
  if(ARG_GUI)
    set(support qrb_testsupport_gui)
  endif()
  target_link_libraries(${name} PRIVATE qrb_options ${support} GTest::gtest ${ARG_DEPS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUORBIS_DATA=${PROJECT_SOURCE_DIR}/data;QRB_SOURCE_DIR=${PROJECT_SOURCE_DIR};QRB_BINARY_DIR=${PROJECT_BINARY_DIR};ASAN_OPTIONS=detect_leaks=0")
endfunction()
