; prog.asm -- count down, then start again
count   equ  $F0
        org  $1000
start   ldx  #10
loop    dex
        bne  loop
        stx  count
        jmp  start
text    fcc  "count"
        org  $1100
        fdb  start
        end  start
