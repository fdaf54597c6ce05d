; macros.asm -- fill page 2 with a pattern, move it to page 3 and clear
; page 2 again, with macros: parameters, LOCAL labels and a macro that
; invokes another one.
;
;   talpo macros.asm -c s19 hex bin cre
;
; A definition runs from the line that names the macro to its end line; a
; line that begins with "!", a blank, the macro's name and its arguments
; (no blank beside a comma) invokes it. Each invocation gets new labels for
; its local names (??0001, ??0002, ...). Comments outside a definition must
; not hold the upper-case keyword that opens one. The program is assembled
; from address 0.

; fillpg -- store VALUE in the 256 bytes at PAGE
fillpg  MACRO   PAGE,VALUE
        LOCAL   again
        ldx     #0
        lda     #VALUE
again   sta     PAGE,x
        inx
        bne     again
        ENDM

; movepg -- copy the page at FROM to the page at DEST, then clear FROM
movepg  MACRO   FROM,DEST
        LOCAL   again
        ldx     #0
again   lda     FROM,x
        sta     DEST,x
        inx
        bne     again
! fillpg FROM,0
        ENDM

start
! fillpg $0200,$A5
! movepg $0200,$0300
        brk
