; an argument that holds the keyword of a definition, put into a body line by the
; general expansion
m	MACRO V
V
	ENDM
! m "longlabelname MACRO p"
	nop
