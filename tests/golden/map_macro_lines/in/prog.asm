; bytes of macro body lines are charged to the line that invoked the outermost macro
pair    MACRO A,B
        fcb  A
        fcb  B
        ENDM
quad    MACRO A
! pair A,A
        org  $0500
! pair A,A
        ENDM
        org  $0400
        nop
! quad 7
        fcb  $FF
        org  $0401
! pair 1,2
