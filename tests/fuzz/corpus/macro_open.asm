x MACRO
 nop
 end
 inx
 ENDM
! x
! x
 nop
open MACRO p
 p
