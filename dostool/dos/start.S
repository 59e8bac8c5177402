// Start-up of the DOS build: a tiny-model MZ program whose code, data, BSS and stack share one
// segment. DOS enters with CS = SS = the load segment, SP at the stack top and DS = ES = the PSP.
// This code makes DS = ES = CS, loads the whole ESP (the compiled code addresses the stack through
// ESP), zeroes the BSS, copies the command tail from PSP:80h, takes the break keys, calls
// KvtDosMain and ends the program with its result as the exit status. It needs a 386 or later.

    .code16
    .section .startup, "ax"
    .globl _start
_start:
    cld
    movw %cs, %ax
    movw %ax, %es
    movl $__stack_top, %esp

    // The BSS (ES:DI), while DS still addresses the PSP.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb

    // The command tail: length byte, text, carriage return.
    movw $0x80, %si
    movw $KvtCommandTail, %di
    movw $128, %cx
    rep movsb

    movw %cs, %ax
    movw %ax, %ds

    // Ctrl-C and Ctrl-Break (INT 23h) stop the run. DOS puts the caller's own handler back when
    // the program ends.
    movw $0x2523, %ax
    movw $KvtStopOnBreak, %dx
    int $0x21

    calll KvtDosMain

    // AL holds the exit status.
    movb $0x4C, %ah
    int $0x21

// The break keys end the run as a refused question does: one beep, status 1, every file kept as
// far as it was written (DOS closes the open ones). DOS calls this with the registers of the
// interrupted call, and the tool calls it for a Ctrl-C that DOS passed on as a key.
    .globl KvtStopOnBreak
KvtStopOnBreak:
    movw %cs, %ax
    movw %ax, %ds
    movw $0x4000, %ax
    movw $1, %bx
    movw $1, %cx
    movw $kvt_beep, %dx
    int $0x21
    movw $0x4C01, %ax
    int $0x21

kvt_beep:
    .byte 7
