	fcb 2
	endif
	fcb 3
