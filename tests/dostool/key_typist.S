// KEYTYPE.COM, a resident helper of the DOS build's tests in DOSBox: it types keys on the console
// at the moment a program reads one. It hooks INT 21h, and at each call of function 01h (read a
// key with echo), which comes after the program dropped any keys typed ahead, it puts the next word
// of its table (scan code and character) into the BIOS keyboard buffer and passes the call on. A
// word FFFFh instead calls INT 23h, as DOS does when Ctrl-C or Ctrl-Break is pressed at the read.
// The test appends the table, ended by a word 0, to the file; past its end the reads go on as
// they are.

    .code16
    .text
    .globl _start
_start:
    jmp install

previous:
    .long 0
next:
    .word table

hook:
    cmpb $0x01, %ah
    jne chain
    pushw %ax
    pushw %cx
    pushw %si
    pushw %ds
    pushw %cs
    popw %ds
    movw next, %si
    movw (%si), %cx
    testw %cx, %cx
    jz restore
    addw $2, next
    cmpw $0xFFFF, %cx
    je break
    movb $0x05, %ah
    int $0x16
restore:
    popw %ds
    popw %si
    popw %cx
    popw %ax
chain:
    ljmp *%cs:previous
break:
    popw %ds
    popw %si
    popw %cx
    popw %ax
    int $0x23
    jmp chain

install:
    movw $0x3521, %ax
    int $0x21
    movw %bx, previous
    movw %es, previous + 2
    movw $0x2521, %ax
    movw $hook, %dx
    int $0x21
    // Stay resident up to the end of the table.
    movw $table, %si
1:
    lodsw
    testw %ax, %ax
    jnz 1b
    movw %si, %dx
    addw $15, %dx
    shrw $4, %dx
    movw $0x3100, %ax
    int $0x21

    .balign 2
table:
