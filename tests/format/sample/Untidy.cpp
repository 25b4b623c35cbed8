int  Untidy( int a ){
return a+1 ;}
