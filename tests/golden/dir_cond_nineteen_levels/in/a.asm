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
	fcb 19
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
