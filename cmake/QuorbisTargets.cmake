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
if(QRB_WERROR)
  target_compile_options(qrb_options INTERFACE -Werror)
endif()
if((QRB_SANITIZE OR QRB_FUZZ) AND QRB_TSAN)
  message(FATAL_ERROR "QRB_TSAN cannot be combined with QRB_SANITIZE or QRB_FUZZ")
endif()
if(QRB_FUZZ)
  # Every core library is instrumented for coverage; the targets add the fuzzer's main.
  target_compile_options(qrb_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(qrb_options INTERFACE -fsanitize=address,undefined)
elseif(QRB_SANITIZE)
  target_compile_options(qrb_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qrb_options INTERFACE -fsanitize=address,undefined)
elseif(QRB_TSAN)
  # -O1 keeps the instrumented tests fast enough; Debug keeps the assertions.
  target_compile_options(qrb_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -O1)
  target_link_options(qrb_options INTERFACE -fsanitize=thread)
endif()

# Environment of every test program. The sanitizer options only matter in the
# sanitizer builds; their suppression files name third-party libraries only.
set(QRB_SANITIZER_DIR ${PROJECT_SOURCE_DIR}/tools/sanitizers)
set(QRB_TEST_ENVIRONMENT
  QT_QPA_PLATFORM=offscreen
  QUORBIS_DATA=${PROJECT_SOURCE_DIR}/data
  ASAN_OPTIONS=detect_leaks=1
  LSAN_OPTIONS=suppressions=${QRB_SANITIZER_DIR}/lsan.supp:print_suppressions=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  TSAN_OPTIONS=suppressions=${QRB_SANITIZER_DIR}/tsan.supp:history_size=4:detect_deadlocks=0:die_after_fork=0:ignore_noninstrumented_modules=1)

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
    ENVIRONMENT "${QRB_TEST_ENVIRONMENT};QRB_SOURCE_DIR=${PROJECT_SOURCE_DIR};QRB_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# Sets result to the first of the forbidden targets that lib reaches through any of
# its links (direct or passed on), or to "" when it reaches none.
function(qrb_first_reached lib forbidden result)
  set(pending ${lib})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST forbidden)
      set(${result} ${current} PARENT_SCOPE)
      return()
    endif()
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND pending ${direct})
      endif()
    endif()
  endwhile()
  set(${result} "" PARENT_SCOPE)
endfunction()

# Fails the configuration when a core library reaches Qt Widgets through any of its
# links: the core is shared with qrb and must run without a display.
function(qrb_check_core_without_widgets)
  get_property(core_libs GLOBAL PROPERTY QRB_CORE_LIBRARIES)
  foreach(lib ${core_libs})
    qrb_first_reached(${lib} "Qt6::Widgets" reached)
    if(reached)
      message(FATAL_ERROR "The core library ${lib} links Qt Widgets")
    endif()
  endforeach()
endfunction()

# Fails the configuration when a file-information reader or a fuzz target reaches
# the catalogue engine: they read untrusted files and must build and run without it.
function(qrb_check_readers_without_engine)
  get_property(fuzzers GLOBAL PROPERTY QRB_FUZZERS)
  foreach(target qrb_entry qrb_scanning_base qrb_fileinfo qrb_images qrb_archives qrb_attach ${fuzzers})
    qrb_first_reached(${target} "qrb_catalogue;Firebird::fbclient" reached)
    if(reached)
      message(FATAL_ERROR "${target} links the catalogue engine (${reached})")
    endif()
  endforeach()
endfunction()
