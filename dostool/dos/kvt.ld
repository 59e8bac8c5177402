/* Links the DOS build into a tiny-model MZ executable. The 32-byte header is written here: no
   relocations, CS = SS = 0 (the load segment), IP the entry, SP the stack top, and the memory the
   program needs beyond its image (BSS and stack) as both minimum and maximum allocation. Code and
   data start at offset 0 of the segment, right after the header in the file. */

OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 0x1000;

SECTIONS
{
    /* The header's own addresses are out of the way of the segment's; only its file position
       (0) matters. */
    .header 0x100000 : AT(0)
    {
        SHORT(0x5A4D)
        SHORT(__file_size % 512)
        SHORT((__file_size + 511) / 512)
        SHORT(0)
        SHORT(2)
        SHORT(__extra_paragraphs)
        SHORT(__extra_paragraphs)
        SHORT(0)
        SHORT(__stack_top)
        SHORT(0)
        SHORT(_start)
        SHORT(0)
        SHORT(0x1C)
        SHORT(0)
        LONG(0)
    }

    .text 0 : AT(0x20)
    {
        KEEP(*(.startup))
        *(.text .text.*)
    }

    .rodata : { *(.rodata .rodata.*) }

    .data :
    {
        *(.data .data.*)
        /* The start-up runs no static constructors: the link fails if one appears. */
        __constructors_start = .;
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
        __constructors_end = .;
    }
    __image_end = .;

    .bss (NOLOAD) :
    {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }

    . = ALIGN(16);
    . += STACK_SIZE;
    __stack_top = .;

    __file_size = __image_end + 0x20;
    __extra_paragraphs = (__stack_top - __image_end + 15) / 16;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

ASSERT(__constructors_end == __constructors_start, "the DOS build runs no static constructors")
ASSERT(__stack_top <= 0xFFF0, "code, data, BSS and stack must fit one segment")
