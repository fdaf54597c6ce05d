; an argument that begins with a blank moves the operand of a body line
m	MACRO V
	lda	V ; c
	ENDM
! m " 5"
