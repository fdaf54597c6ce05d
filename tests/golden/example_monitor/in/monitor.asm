; monitor.asm -- the console routines of a small ROM monitor for a 6502
; board with a 6551 ACIA, the kind of set that every later program calls.
;
;   talpo monitor.asm -c s19 hex
;
; The ROM is 2K at $F800. A jump table at its start gives every routine an
; address that stays put when the code behind it changes, and the vectors
; at $FFFA point the processor at reset, nmi and irq.

; The ACIA's registers.
acia    equ  $8000
acia_dat equ acia       ; received / to send
acia_st  equ acia+1     ; status: bit 3 byte received, bit 4 ready to send
acia_cmd equ acia+2
acia_ctl equ acia+3

; Zero page.
ptr     equ  $F0        ; address that outaddr, outstr and dump work on

cr      equ  13
lf      equ  10

        org  $F800
        jmp  reset      ; $F800
        jmp  outch      ; $F803  A to the console
        jmp  inch       ; $F806  A from the console
        jmp  crlf       ; $F809
        jmp  outbyte    ; $F80C  A as two hex digits
        jmp  outaddr    ; $F80F  ptr as four hex digits
        jmp  outstr     ; $F812  the text at ptr, up to a zero byte
        jmp  hexval     ; $F815  hex digit to value
        jmp  dump       ; $F818  one line of 8 bytes from ptr

reset   cld
        ldx  #$FF
        txs
        lda  #$1F       ; 19200 baud, 8 data bits, 1 stop bit
        sta  acia_ctl
        lda  #$0B       ; no parity, no interrupts, ready
        sta  acia_cmd
        lda  #hello
        sta  ptr
        lda  #hello/256
        sta  ptr+1
        jsr  outstr
echo    jsr  inch       ; echo everything, hex digits as their value
        jsr  outch
        jsr  hexval
        bcs  echo
        pha
        lda  #'=
        jsr  outch
        pla
        jsr  outbyte
        jsr  crlf
        jmp  echo

; outch -- sends A; A, X and Y are kept.
outch   pha
outwait lda  acia_st
        and  #$10
        beq  outwait
        pla
        sta  acia_dat
        rts

; inch -- waits for a byte and returns it in A.
inch    lda  acia_st
        and  #$08
        beq  inch
        lda  acia_dat
        rts

; crlf -- sends a carriage return and a line feed.
crlf    lda  #cr
        jsr  outch
        lda  #lf
        jmp  outch

; outbyte -- sends A as two hexadecimal digits, the high one first.
outbyte pha
        lsr  a
        lsr  a
        lsr  a
        lsr  a
        jsr  outnib
        pla
outnib  and  #$0F
        ora  #'0
        cmp  #'9+1
        bcc  outch
        adc  #6         ; carry is set: 7 more, '9'+1 becomes 'A'
        jmp  outch

; outaddr -- sends ptr as four hexadecimal digits.
outaddr lda  ptr+1
        jsr  outbyte
        lda  ptr
        jmp  outbyte

; outstr -- sends the text at ptr up to its zero byte (at most 255 bytes).
outstr  ldy  #0
osnext  lda  (ptr),y
        beq  osdone
        jsr  outch
        iny
        bne  osnext
osdone  rts

; hexval -- turns the character in A into its value 0 to 15 with the carry
; clear, or returns it unchanged with the carry set when it is no hex digit.
hexval  cmp  #'0
        bcc  notdig
        cmp  #'9+1
        bcc  decdig
        and  #$DF       ; small letters to capitals
        cmp  #'A
        bcc  notdig
        cmp  #'F+1
        bcs  notdig
        sbc  #'A-11     ; carry is clear: A - ('A'-10)
        clc
        rts
decdig  and  #$0F
        clc
        rts
notdig  sec
        rts

; dump -- sends "AAAA: bb bb bb bb bb bb bb bb" for the 8 bytes at ptr and
; leaves ptr on the next 8.
dump    jsr  outaddr
        lda  #':
        jsr  outch
        ldy  #0
dnext   lda  #' '
        jsr  outch
        lda  (ptr),y
        jsr  outbyte
        iny
        cpy  #8
        bne  dnext
        jsr  crlf
        clc
        lda  ptr
        adc  #8
        sta  ptr
        bcc  ddone
        inc  ptr+1
ddone   rts

nmi
irq     rti

hello   fcc  "talpo monitor"
        fcb  cr,lf,0

        org  $FFFA
        fdb  nmi,reset,irq
        end  reset
