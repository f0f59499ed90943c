# Warnings, Qt defines and sanitizers shared by every target of the project.
add_library(vadrel_options INTERFACE)
target_compile_options(vadrel_options INTERFACE
    -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual -Wsuggest-override -Werror=return-type)
target_compile_definitions(vadrel_options INTERFACE
    QT_NO_CAST_FROM_BYTEARRAY QT_NO_FOREACH QT_USE_QSTRINGBUILDER)
# The tree builds without a warning; the gate keeps it so. Off elsewhere, so that a newer
# compiler's new warning does not stop a user's build.
if(VADREL_WERROR)
    target_compile_options(vadrel_options INTERFACE -Werror)
endif()

# Every test program carries the debug information of all the libraries it links; lld links them
# several times faster than the default linker (about 4 s instead of 20 s for a window test).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VADREL_HAVE_LLD)
if(VADREL_HAVE_LLD)
    target_link_options(vadrel_options INTERFACE -fuse-ld=lld)
endif()

if(VADREL_SANITIZE)
    set(_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    # vptr checks need RTTI of every base class, and Qt's own headers trip them falsely.
    list(APPEND _san -fno-sanitize=vptr)
    target_compile_options(vadrel_options INTERFACE ${_san})
    target_link_options(vadrel_options INTERFACE ${_san})
    # Every test program carries the debug information of all the libraries it links: compressed,
    # the sanitizer build of the suite needs a good deal less disk.
    target_link_options(vadrel_options INTERFACE -Wl,--compress-debug-sections=zlib)
endif()
