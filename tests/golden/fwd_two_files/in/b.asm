	sta later,x
later	rts
