	inx
