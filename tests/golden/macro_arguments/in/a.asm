put     MACRO  P,Q,R
        lda    #P     ; P into Q
        sta    Q+R
        ENDM
! put 1,$10,2         all three
! put 1,$10           R missing
! put 1,,2            Q empty
! put 1, $10          a blank after a comma ends the list
note    MACRO  TEXT,V
        lda    #V     ; TEXT
        ENDM
! note 'load A, then return',$41
! note ' ',"' '"
swap    MACRO  x
        ldx    #$10   ; x
        ENDM
! swap y
pre     MACRO  AB,ABC
        lda    #ABC
        ENDM
! pre 1,2
        rts
