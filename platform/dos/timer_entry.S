// The IRQ0 entry: vector 8 points here while the music timer is installed.
//
// IRQ0 may arrive anywhere: in our code, or inside a BIOS or DOS service on its own stack
// with its own DS. The entry saves the whole 32-bit state and the segment registers, runs
// the handler that timer_entry() was given on a private stack with DS = ES = SS = our segment,
// and restores everything. The handler returns true to chain: the far jump enters
// timer_entry_chain with the stack exactly as the interrupt left it, so that handler's iret
// returns to the interrupted flow. Interrupts stay disabled throughout: the private stack is
// not re-entrant.
    .code16
    .section .text.timer_entry, "ax"
    .globl timer_entry_code
timer_entry_code:
    pushal
    push    %ds
    push    %es
    push    %fs
    push    %gs
    mov     %cs, %ax
    mov     %ax, %ds
    mov     %ax, %es
    mov     %ss, interrupted_ss
    movl    %esp, interrupted_esp
    mov     %ax, %ss
    movl    $isr_stack_top, %esp
    cld
    calll   *timer_entry_handler    // bool handler(), result in AL
    mov     %al, chain_to_old_handler
    mov     interrupted_ss, %ss
    movl    interrupted_esp, %esp
    pop     %gs
    pop     %fs
    pop     %es
    pop     %ds
    popal
    // The flags this test changes are the interrupted flow's, and both ways out end in an
    // iret that reloads them from the stack.
    testb   $1, %cs:chain_to_old_handler
    jnz     1f
    iret
1:  ljmpw   *%cs:timer_entry_chain

    .section .bss.timer_entry, "aw", @nobits
    .balign 4
    .globl timer_entry_handler
timer_entry_handler:
    .skip   4                       // TimerHandler, a 32-bit near pointer
    .globl timer_entry_chain
timer_entry_chain:
    .skip   4                       // FarPointer: offset, then segment
interrupted_esp:
    .skip   4
interrupted_ss:
    .skip   2
chain_to_old_handler:
    .skip   1
    .balign 4
isr_stack:
    .skip   1024
isr_stack_top:

    .section .note.GNU-stack, "", @progbits
