; tables.asm -- print a greeting through the machine's output routine, laid out
; the way a ROM of the period was: constants first, code at $C000,
; tables after it, variables reserved in zero page.
;
;   talpo tables.asm -s19 hex cre
;
; VERBOSE selects one of two greetings at assembly time.

VERBOSE equ 1
chrout  equ $FFD2           ; the machine's character output routine
ptr     equ $F0             ; zero-page pointer, two bytes (see "org $F0")

        org $C000
start   ldx #0
next    lda message,x
        beq done
        jsr chrout
        inx
        bne next
done    rts

        if VERBOSE
message fcc "Hello from talpo"
        fcb 13,10,0
        else
message fcc /Hi/
        fcb 0
        endif

vectors fdb start,done      ; routine addresses, low byte first
sizes   fcb 16,2            ; message lengths
pad     fill $EA,4          ; four nop bytes
        zmb 2

        org ptr
pointer rmb 2               ; reserved, not emitted
count   rmb 1

        end start
