; Macros on a simulated 6502: products by repeated addition, one macro
; invoking another with its own parameters, and the same local name in
; several activations. The run ends at $FFF9 with 3*5+7 + 2*2 + 1 = 27 in A.
;
; The code starts at address 0. Zero page: $F0 last product, $F1 result.
times   MACRO   N,M
        LOCAL   loop
        lda     #0
        ldx     #M
loop    clc
        adc     #N
        dex
        bne     loop
        sta     $F0
        ENDM
plus    MACRO   N,M,K
! times N,M
        clc
        adc     #K
        ENDM
start   ldx     #$ff
        txs
! plus 3,5,7
        sta     $F1
! times 2,2
        clc
        adc     $F1
        sta     $F1
        inc     $F1
        lda     $F1
        jmp     $FFF9
