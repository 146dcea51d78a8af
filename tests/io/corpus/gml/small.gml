graph [ directed 1
  node [ id 1 label "one" weight 2.5 graphics [ x 10 y -4 w 3 h 2 fill "#ff0000" ] ]
  node [ id 2 weight 1 ]
  edge [ source 1 target 2 graphics [ Line [ point [ x 1 y 2 ] ] ] ]
]
