# The 16-bit real-mode target: Debian's gcc/g++ in -m16 mode, freestanding, linked by GNU ld
# with our own script (intro.ld). Configure with -DINTRO_PLATFORM=dos.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# No C library to link a probe program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

execute_process(COMMAND gcc -print-file-name=include OUTPUT_VARIABLE gcc_include
                OUTPUT_STRIP_TRAILING_WHITESPACE)

# -march=i386: the -m16 default is x86-64, whose CMOV hangs DOSBox 0.74.
# -fno-pic -fno-pie: Debian defaults to PIE, which brings GOT references and pc thunks.
# -nostdinc + gcc's own include folder: the freestanding <stdint.h>, nothing from the host.
set(dos_flags
    "-m16 -march=i386 -Os -ffreestanding -fno-pic -fno-pie -fno-stack-protector"
    "-fno-asynchronous-unwind-tables -fno-unwind-tables -fcf-protection=none -mno-sse -mno-mmx"
    "-ffunction-sections -fdata-sections -nostdinc -isystem ${gcc_include}"
    "-DINTRO_PLATFORM_DOS")
string(JOIN " " dos_flags ${dos_flags})
set(CMAKE_C_FLAGS_INIT "${dos_flags}")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
set(CMAKE_CXX_FLAGS_INIT "${dos_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -static -nostdlib -no-pie -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
