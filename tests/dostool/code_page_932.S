// CP932.COM, a resident helper of the DOS build's tests in DOSBox, which cannot switch to code page
// 932: a double of INT 21h function 6601h (get the active code page) that answers 932 in BX and
// DX with the carry clear, as a Japanese DOS does. Every other call goes on to DOS.

    .code16
    .text
    .globl _start
_start:
    jmp install

previous:
    .long 0

hook:
    cmpw $0x6601, %ax
    jne chain
    movw $932, %bx
    movw $932, %dx
    clc
    // Return with the flags as they are now (carry clear), not those the call pushed.
    lret $2
chain:
    ljmp *%cs:previous

install:
    movw $0x3521, %ax
    int $0x21
    movw %bx, previous
    movw %es, previous + 2
    movw $0x2521, %ax
    movw $hook, %dx
    int $0x21
    // Stay resident up to the end of the hook.
    movw $install, %dx
    addw $15, %dx
    shrw $4, %dx
    movw $0x3100, %ax
    int $0x21
