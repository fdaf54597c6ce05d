last    MACRO
        nop
; no newline