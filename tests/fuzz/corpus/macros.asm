; macro definitions, parameters, locals and nested invocations
store	MACRO val,addr
	LOCAL skip
	lda #val
	beq skip
	sta addr
skip	nop
	ENDM
twice	MACRO x
	! store x,$0200
	! store x,$0201
	ENDM
empty	MACRO
	ENDM
	! store 1,$10
	! twice 7
	! empty
	!store 2,$20
	! nothere 1
	! store 'a b',"c,d"
	if 0
	! store 3,$30
	endif
	end
