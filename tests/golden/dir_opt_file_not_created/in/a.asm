; the listing ends off and the cross reference starts only in pass 2:
; neither file is created, and pass 2 warns once for each
	opt l
	nop
	opt l
	if later
	opt cre
	opt cre
	opt bin
	opt s19
	endif
	fcb 1
	page
later	equ 1
	opt nol
