// Start-up of a DOS program built on this platform. DOS enters with CS:IP and SS:SP from
// the MZ header (both relative to the load segment, which is our one segment) and DS = ES
// = the PSP. The C++ code needs DS = ES = SS = CS, clear direction flag, the upper half of
// ESP zero (it addresses with 32-bit registers) and a zeroed bss.
    .code16
    .section .startup, "ax"
    .globl _start
_start:
    mov     %cs, %ax
    mov     %ax, %ds
    mov     %ax, %es
    mov     %ax, %ss                // interrupts are held off for the next instruction
    movl    $__stack_top, %esp
    cld

    mov     $__bss_start, %di
    mov     $__bss_end, %cx
    sub     %di, %cx
    xor     %al, %al
    rep stosb

    // Global constructors, if the program ever has one. The C++ code returns with a 32-bit ret.
    mov     $__init_array_start, %si
1:  cmp     $__init_array_end, %si
    jae     2f
    calll   *(%si)
    add     $4, %si
    jmp     1b

// program_entry is the program's extern "C" entry point, named at its link (dos_program).
2:  calll   program_entry           // never returns
    mov     $0x4C00, %ax            // exit 0 all the same
    int     $0x21

    .section .note.GNU-stack, "", @progbits
