; screen.asm -- a program built from macros and conditional assembly:
; clear the screen memory of a 40-column text display, copy a message to its
; first line and, in the debugging build, count the frames.
;
;   talpo screen.asm -s19 cre
;
; Macro parameters are replaced wherever their names occur in a body line,
; so they are written in capitals and the code in small letters. The words
; that open, close and give local names to a definition are found anywhere
; in a line, comments included: the comments here name them in small letters.

debug   equ  1          ; 1: build the frame counter in
columns equ  40
rows    equ  25
screen  equ  $0400
pages   equ  columns*rows+255/256   ; left to right: (40*25+255)/256 = 4

frames  equ  $F0        ; frame counter (debugging build)
ptr     equ  $F2        ; fill pointer

; movi -- stores the 16-bit constant VAL at DST (a zero-page word).
movi    MACRO DST,VAL
        lda  #VAL
        sta  DST
        lda  #VAL/256
        sta  DST+1
        ENDM

; fillpg -- fills the COUNT pages from the page at ptr with BYTE; every
; expansion gets a fresh label of its own for the loop.
fillpg  MACRO BYTE,COUNT
        LOCAL AGAIN
        lda  #BYTE
        ldx  #COUNT
        ldy  #0
AGAIN   sta  (ptr),y
        iny
        bne  AGAIN
        inc  ptr+1
        dex
        bne  AGAIN
        ENDM

        org  $C000
start   cld
        ldx  #$FF
        txs
!       movi ptr,screen
!       fillpg $20,pages
        ldx  #msglen-1
copy    lda  message,x
        sta  screen,x
        dex
        bpl  copy
        if   debug
!       movi frames,0
        endif
main    jsr  frame
        jmp  main

frame   nop             ; the work of one frame goes here
        if   debug
        inc  frames
        bne  fdone
        inc  frames+1
fdone
        else
        nop
        endif
        rts

message fcc  "HELLO FROM TALPO"
msglen  equ  *-message

        org  $FFFC
        fdb  start,start
        end  start
