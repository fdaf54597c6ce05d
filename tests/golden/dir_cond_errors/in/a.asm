	else
	endif
	if 1
	else
	else
	nop
	endif
	endif
	if 0
dup
	else
dup
	endif
	if 0
	foo 1
	endif
