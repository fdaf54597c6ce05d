	fcb 1
	if flag
inner	fcb 2
	endif
flag	equ 1
