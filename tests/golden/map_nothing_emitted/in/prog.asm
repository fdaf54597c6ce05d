; no byte at all: the map holds its title only
size    equ  16
        org  $0200
buffer  rmb  size
        fcb  ''
        fcc
        zmb  0
