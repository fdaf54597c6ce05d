joined  MACRO  KW
in1     MKW
        ENDM
plain   MACRO  KW
in2     MACRO KW
        ENDM
clean   MACRO  KW
in3     lda KW
        ENDM
! joined ACRO
! plain 1
! clean 2
