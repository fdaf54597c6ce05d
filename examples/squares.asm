; squares.asm -- prints the squares of 1 to 12 on a simulated 6502, with a
; macro for the texts and a conditional for the length of the table.
;
;   talpo squares.asm -nol bin
;   sim65 squares.bin
;
; The binary image is a complete sim65 program. sim65 wants a 12-byte header
; in front of the code: it is assembled at load-12, just below the load
; address, so the code that follows it lands at $0200 and every label has the
; address it will have in the simulator. The program prints through sim65's
; paravirtual write ($FFF7: write(fd, buf, count), with the count in A/X and
; buf, then fd, on the parameter stack that the zero-page word sp points at)
; and ends through $FFF9 with A as the exit status.

; Zero page. Defined before the code, so every use is a zero-page form.
num     equ  $F0        ; 16-bit number that putdec prints (destroyed)
mplier  equ  $F2        ; multiplier of mul8 (destroyed)
mcand   equ  $F3        ; multiplicand of mul8
n       equ  $F4        ; the number being squared
bufx    equ  $F5        ; length of the line in buf
digits  equ  $F6        ; digits that putdec has stacked
sp      equ  $FE        ; sim65's parameter stack pointer (a word)

pv_write equ $FFF7
pv_exit  equ $FFF9
load     equ $0200

long    equ  0          ; 1: squares up to 20, else up to 12
        if   long
last    equ  20
        else
last    equ  12
        endif

; puts -- appends the zero-terminated text at TEXT to the line.
puts    MACRO TEXT
        ldx  #TEXT-texts
        jsr  puttext
        ENDM

        org  load-12
        fcc  "sim65"
        fcb  2,0,sp     ; header version 2, a 6502, the stack pointer's address
        fdb  load,start ; load address, then reset address

start   ldx  #$FF
        txs
        lda  #0
        sta  bufx
!       puts t_head
        jsr  flush
        lda  #1
        sta  n
next    lda  #0         ; one line: "n x n = n*n"
        sta  bufx
        lda  n
        jsr  putbyte
!       puts t_times
        lda  n
        jsr  putbyte
!       puts t_is
        lda  n
        sta  mcand
        jsr  mul8
        jsr  putdec
        lda  #10        ; newline
        jsr  putc
        jsr  flush
        inc  n
        lda  n
        cmp  #last+1
        bne  next
        lda  #0         ; exit status 0
        jmp  pv_exit

; mul8 -- num = A * mcand, both unsigned 8 bits: shift and add, the product
; forming in A (high) and num (low).
mul8    sta  mplier
        lda  #0
        ldx  #8
mloop   lsr  mplier
        bcc  mshift
        clc
        adc  mcand
mshift  ror  a
        ror  num
        dex
        bne  mloop
        sta  num+1
        rts

; div10 -- num = num / 10, A = the remainder: restoring division, one
; quotient bit per round.
div10   lda  #0
        ldx  #16
dloop   asl  num
        rol  num+1
        rol  a
        cmp  #10
        bcc  dnext
        sbc  #10        ; carry is set here
        inc  num        ; the quotient bit
dnext   dex
        bne  dloop
        rts

; putbyte -- appends A in decimal to the line.
putbyte sta  num
        lda  #0
        sta  num+1
; putdec -- appends num in decimal, without leading zeros, to the line.
putdec  lda  #0
        sta  digits
pdsplit jsr  div10
        pha             ; the digits come out last first
        inc  digits
        lda  num
        ora  num+1
        bne  pdsplit
pdout   pla
        ora  #'0
        jsr  putc
        dec  digits
        bne  pdout
        rts

; puttext -- appends the zero-terminated text at texts+X to the line.
puttext lda  texts,x
        beq  ptdone
        jsr  putc
        inx
        bne  puttext
ptdone  rts

; putc -- appends A to the line.
putc    ldy  bufx
        sta  buf,y
        inc  bufx
        rts

; flush -- writes the line to standard output. sim65 takes buf and fd off
; the parameter stack, so sp is pointed at them again for every call.
flush   lda  #params    ; "#" takes the low byte
        sta  sp
        lda  #params/256
        sta  sp+1
        lda  bufx
        ldx  #0
        jsr  pv_write
        rts

params  fdb  buf,1      ; write(1, buf, count): buf on top, then fd

texts
t_head  fcc  "squares, assembled by talpo"
        fcb  10,0
t_times fcc  " x "
        fcb  0
t_is    fcc  " = "
        fcb  0

buf     rmb  40         ; the line being built
        end  start
