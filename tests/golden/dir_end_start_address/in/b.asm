	if 0
	end $1234
	endif
	fcb 2
fin	end
	fcb $FF
