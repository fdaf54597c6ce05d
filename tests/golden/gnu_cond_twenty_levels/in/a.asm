	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	if 1
	fcb 20
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
	endif
