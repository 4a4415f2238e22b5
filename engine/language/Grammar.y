/* The script grammar: an LALR(1) parser over the scanner's symbols. Every
   reduced statement goes to its family's factory (families/), which builds
   the statement object; the context runs it at once or keeps it for the
   enclosing list. */
%require "3.7"
%language "c++"
%skeleton "lalr1.cc"
%define api.namespace {calvex::language}
%define api.parser.class {TGrammar}
%define api.value.type variant
%define api.value.automove
%define api.token.constructor
%define api.location.type {calvex::language::TSourcePos}
%define parse.error verbose
%locations
%lex-param {yyscan_t scanner}
%parse-param {yyscan_t scanner} {calvex::language::TParseContext& ctx}
/* VEL_CMD takes two values side by side: a "-" after the first one is read
   as a subtraction, never as the sign of the second. */
%expect 1

%code requires {
#include <string>

#include "language/ParseTypes.h"

typedef void* yyscan_t;
namespace calvex::language {
class TParseContext;
}
}

%code {
#include "language/ParseContext.h"
#include "language/ScannerInterface.h"
#include "language/families/ConfigFactory.h"
#include "language/families/FlowFactory.h"
#include "language/families/I2cFactory.h"
#include "language/families/OperatorFactory.h"
#include "language/families/PacketDefinitionFactory.h"
#include "language/families/ProcessFactory.h"
#include "language/families/ReceiveFactory.h"
#include "language/families/StimulusFactory.h"
#include "language/families/TestFactory.h"
#include "language/families/TransmitFactory.h"
#include "language/families/VariableFactory.h"
#include "values/MapTable.h"
#include "values/OperatorCode.h"

#define YYLLOC_DEFAULT(Current, Rhs, N) ((Current) = (N) ? YYRHSLOC(Rhs, 1) : YYRHSLOC(Rhs, 0))

namespace calvex::language {
namespace {
TGrammar::symbol_type yylex(yyscan_t scanner) { return ScanNext(scanner); }
}
}
}

%token <int32_t> INTEGER FLOAT BITFIELD
%token <std::string> STRING MAPNAME VARNAME WORD
%token DOTDOT LESS_THAN GREATER_THAN LESS_THAN_OR_EQUAL_TO GREATER_THAN_OR_EQUAL_TO EQUAL_TO NOT_EQUAL_TO
%token SHIFT_LEFT SHIFT_RIGHT INT_CAST STR_CAST
/* Characters the scanner returns that no rule accepts: named in messages. */
%token '!' '?' '#' '\'' '`'

%token SET_SUPPLY SET_DIGITAL SET_ANALOG SET_PWM SET_USB SET_KVP SET_ACTIVE_BOARD PROGRAM RESET_COUNTER
%token SET_SERIALFIELD TRANSMIT_SERIAL TRANSMIT_RS485 TRANSMIT_TCP TRANSMIT_COM TRANSMIT_VISA TRANSMIT_CAN
%token TRANSMIT_SPI TEST_SUPPLYCURRENT TEST_DIGITAL TEST_ANALOG TEST_COUNTER TEST_SERIALFIELD TEST_TIME
%token TEST_LIMITS RECEIVE_SERIAL RECEIVE_RS485 RECEIVE_TCP RECEIVE_COM RECEIVE_VISA RECEIVE_CAN RECEIVE_SPI
%token I2C_START I2C_STOP I2C_READ I2C_WRITE WAITMS WAITWHILE FOR STEP ENDFOR IF ELIF ENDIF WHILE ENDWHILE
%token DO END WAITTX WAITRX CONFIG_SERIAL CONFIG_RS485 CONFIG_DIGITAL_GROUP CONFIG_COUNTER CONFIG_PWM
%token CONFIG_SUPPLY CONFIG_PROGRAMMER CONFIG_SPI CONFIG_EXTIO CONFIG_TCP CONFIG_COM CONFIG_BOUNDARY_SCAN
%token CONFIG_VISA CONFIG_CAN CONFIG_LIMITS MAP VAR GLOBAL LOG ASK CALIBRATE SHOW_MESSAGE HIDE_MESSAGE FAIL
%token REPAIR RUN DISABLE_BOARDDETECT ENABLE_BOARDDETECT BOUNDARY_SCAN PLAY_SOUND VEL_CMD PACKETDEFINITIONS

%token DIGITAL ANALOG GROUP BIT BAUDRATE DATABITS PARITY STOPBITS TXMODE RXMODE RXTHRESHOLD RXTIMEOUT STXMODE
%token EOL VOLTAGE CURRENT CURRENTLIMIT TYPE CLASS INDENT RECORD FREQUENCY DUTY SUPPLY TIMEOUT EDGE MODE PORT
%token HOST UNIT DECIMAL PACKETS VPP_FIRST VDD_FIRST SPEED SLOW NORMAL ID EXTID LIMIT LIMITS TAG KVP ON OFF
%token EVEN ODD NONE AUTO MANUAL CR CR_RX_ANY LF LF_RX_ANY CRLF COUNTER PULSEWIDTH POS NEG OK YESNO INPUT
%token ELECTRICAL VISUAL MIXED PICTURE IN OUT TEST PRODUCTION CAPTION SERIAL RESET BOOT XTAL CLOSE AUTOCLOSE
%token HIDE CONTROLLER PROJECT INSTRUMENT FILENAME WAIT NOWAIT STOP PASSED FAILED CLK_IDLE HIGH LOW TX_EDGE
%token ACT_TO_IDLE IDLE_TO_ACT EXPECT ELSE IGNORE ABORT ABORT_ALL CONTINUE AND OR XOR NOT ENDIANESS
%token MSBYTE_FIRST LSBYTE_FIRST TX RX SIZE DEFAULT CALC ADD SUB

%type <CmdPtr> stmt_list statement simple_statement block_statement value_statement wait_condition
%type <CmdPtr> test_statement receive_statement i2c_read program_statement ask_statement run_statement
%type <CmdPtr> boundary_scan_statement var_statement
%type <TExprValue> value sum product bitwise shift unary operand var_ref opt_index channel text
%type <TExprValue> fullcond cond_term cond lit_ref lit_ref_onoff lit_ref_float onoff opt_log
%type <TExprValue> kvp_part opt_autoclose run_expect
%type <TRunOptions> run_options
%type <std::pair<int32_t, int32_t>> fail_options
%type <int32_t> receive_keyword cmp_op mode opt_else opt_bit int_lit set_kvp_tag endianness checksum_method
%type <std::string> varname mapref var_name map_decl loop_var opt_string field_name
%type <TArgList> arg_list
%type <SetPtr> value_set
%type <EnumSetPtr> value_enum
%type <TVarTarget> target
%type <bool> var_head
%type <TBitRange> bit_range
%type <TElseMessage> else_message
%type <TWaitOptions> wait_tail
%type <TFieldRef> field
%type <TTestTail> test_tail test_unit_tail limits_tail kvp_unit_part
%type <TLogOptions> log_options
%type <TExprValue> if_head while_head elif_head_cond
%type <IfBranches> elif_list
%type <CmdPtr> else_part
%type <std::string> for_head opt_comma_string
%type <int32_t> parity auto_manual eol opt_eol high_low tx_edge pos_neg vpp_vdd
%type <bool> programmer_after_supply slow_normal wait_mode
%type <int32_t> repair_class ask_type
%type <TAskOptions> ask_options ask_timeout
%type <TCalibrateRange> calibrate_range
%type <TCalibrateKvp> calibrate_kvp
%type <TCalibrateVarTail> calibrate_var_tail
%type <TCalibrateHead> calibrate_var_head
%type <std::string> calibrate_var
%type <TProgrammerOptions> programmer_options programmer_after_mode

%start script

%%

/* ---- Files ---- */

script
    : stmt_list                         { }
    | packet_file
    ;

stmt_list
    : %empty                            { }
    | stmt_list statement               { if (ctx.Stopped()) YYABORT; $$ = TCmd::Append($1, $2); }
    | stmt_list error ';'               { $$ = $1; }
    ;

statement
    : simple_statement                  { $$ = ctx.Emit($1); }
    | value_statement ';'               { $$ = ctx.Emit($1); }
    | block_statement                   { $$ = $1; }
    | var_statement                     { $$ = $1; }
    ;

/* ---- Values ---- */

value
    : sum                               { $$ = $1; }
    | INT_CAST value                    { $$ = ctx.Single(kOpIntCast, $2); }
    | STR_CAST value                    { $$ = ctx.Single(kOpStringCast, $2); }
    ;

sum
    : product                           { $$ = $1; }
    | '-' product                       { $$ = ctx.Single(kOpMinus, $2); }
    | sum '+' product                   { $$ = ctx.Dual($1, kOpPlus, $3); }
    | sum '-' product                   { $$ = ctx.Dual($1, kOpMinus, $3); }
    ;

product
    : bitwise                           { $$ = $1; }
    | product '*' bitwise               { $$ = ctx.Dual($1, kOpMultiply, $3); }
    | product '/' bitwise               { $$ = ctx.Dual($1, kOpDivide, $3); }
    | product '%' bitwise               { $$ = ctx.Dual($1, kOpModulo, $3); }
    ;

bitwise
    : shift                             { $$ = $1; }
    | bitwise '|' shift                 { $$ = ctx.Dual($1, kOpBitOr, $3); }
    | bitwise '&' shift                 { $$ = ctx.Dual($1, kOpBitAnd, $3); }
    | bitwise '^' shift                 { $$ = ctx.Dual($1, kOpBitXor, $3); }
    ;

shift
    : unary                             { $$ = $1; }
    | shift SHIFT_LEFT unary            { $$ = ctx.Dual($1, kOpShiftLeft, $3); }
    | shift SHIFT_RIGHT unary           { $$ = ctx.Dual($1, kOpShiftRight, $3); }
    ;

unary
    : operand                           { $$ = $1; }
    | '~' unary                         { $$ = ctx.Single(kOpComplement, $2); }
    ;

operand
    : INTEGER                           { $$ = ctx.Constant($1); }
    | FLOAT                             { $$ = ctx.Constant($1); }
    | STRING                            { $$ = ctx.Constant($1); }
    | ON                                { $$ = ctx.Constant(1); }
    | OFF                               { $$ = ctx.Constant(0); }
    | var_ref                           { $$ = $1; }
    | WORD '(' ')'                      { $$ = ctx.Call($1, {}); }
    | WORD '(' arg_list ')'             { $$ = ctx.Call($1, $3); }
    | '(' value ')'                     { $$ = $2; }
    ;

arg_list
    : value                             { TExprValue v = $1; $$.depth = v.depth; $$.arguments.push_back(std::move(v.node)); }
    | arg_list ',' value                { $$ = $1; TExprValue v = $3; $$.depth = std::max($$.depth, v.depth);
                                          $$.arguments.push_back(std::move(v.node)); }
    ;

var_ref
    : varname opt_index opt_bit         { $$ = ctx.Reference($1, $2, $3); }
    ;

varname
    : VARNAME                           { $$ = ctx.CheckVariable($1); }
    ;

opt_index
    : %empty                            { }
    | '[' value ']'                     { $$ = $2; }
    ;

opt_bit
    : %empty                            { $$ = -1; }
    | BITFIELD                          { $$ = $1; }
    ;

text
    : value                             { $$ = $1; }
    ;

channel
    : '[' value ']'                     { $$ = $2; }
    ;

/* Places that take a literal or a variable only. */
lit_ref
    : INTEGER                           { $$ = ctx.Constant($1); }
    | var_ref                           { $$ = $1; }
    ;

lit_ref_onoff
    : lit_ref                           { $$ = $1; }
    | ON                                { $$ = ctx.Constant(-1); }
    | OFF                               { $$ = ctx.Constant(0); }
    ;

lit_ref_float
    : lit_ref                           { $$ = $1; }
    | FLOAT                             { $$ = ctx.Constant($1); }
    ;

onoff
    : lit_ref                           { $$ = $1; }
    | ON                                { $$ = ctx.Constant(1); }
    | OFF                               { $$ = ctx.Constant(0); }
    ;

int_lit
    : INTEGER                           { $$ = $1; }
    ;

mapref
    : MAPNAME                           { $$ = ctx.CheckMap($1); }
    | WORD                              { ctx.WordForMap(); $$ = $1; }
    ;

/* ---- Conditions ---- */

fullcond
    : cond_term                         { $$ = $1; }
    | NOT fullcond                      { $$ = ctx.Single(kOpNot, $2); }
    | cond_term AND fullcond            { $$ = ctx.Dual($1, kOpAnd, $3); }
    | cond_term OR fullcond             { $$ = ctx.Dual($1, kOpOr, $3); }
    ;

cond_term
    : value cmp_op value                { $$ = ctx.Dual($1, $2, $3); }
    | '(' fullcond ')'                  { $$ = $2; }
    ;

cond
    : cmp_op value                      { $$ = ctx.Single($1, $2); }
    | LIMITS text                       { $$ = ctx.Single(kOpLimits, $2); }
    | NOT cond                          { $$ = ctx.Single(kOpNot, $2); }
    | '(' cond ')'                      { $$ = $2; }
    ;

cmp_op
    : LESS_THAN                         { $$ = kOpLess; }
    | GREATER_THAN                      { $$ = kOpGreater; }
    | LESS_THAN_OR_EQUAL_TO             { $$ = kOpLessOrEqual; }
    | GREATER_THAN_OR_EQUAL_TO          { $$ = kOpGreaterOrEqual; }
    | EQUAL_TO                          { $$ = kOpEqual; }
    | NOT_EQUAL_TO                      { $$ = kOpNotEqual; }
    ;

/* ---- Failure reactions ---- */

mode
    : ABORT                             { $$ = kAbort; }
    | CONTINUE                          { $$ = kContinue; }
    | ABORT_ALL                         { $$ = kAbortAll; }
    | IGNORE                            { $$ = kIgnore; }
    ;

opt_else
    : %empty                            { $$ = kContinue; }
    | ELSE mode                         { $$ = $2; }
    ;

else_message
    : %empty                            { }
    | ',' STRING                        { $$.message = $2; }
    | ELSE mode                         { $$.mode = $2; }
    | ELSE mode ',' STRING              { $$.mode = $2; $$.message = $4; }
    ;

opt_string
    : %empty                            { }
    | STRING                            { $$ = $1; }
    ;

opt_log
    : %empty                            { }
    | ',' LOG '=' onoff                 { $$ = $4; }
    ;

/* ---- Statements that end with ";" ---- */

simple_statement
    /* stimulus */
    : SET_SUPPLY channel '=' lit_ref_onoff ';'
                                        { $$ = MakeSetSupply(ctx, $2, $4); }
    | SET_DIGITAL '[' GROUP value ',' BIT value ']' '=' lit_ref_onoff ';'
                                        { $$ = MakeSetDigital(ctx, $4, $7, {}, $10); }
    | SET_DIGITAL '[' GROUP value ',' BIT value DOTDOT value ']' '=' lit_ref_onoff ';'
                                        { $$ = MakeSetDigital(ctx, $4, $7, $9, $12); }
    | SET_DIGITAL '[' mapref ']' '=' lit_ref_onoff ';'
                                        { $$ = MakeSetDigitalMapped(ctx, $3, $6); }
    | SET_ANALOG channel '=' lit_ref_float ';'
                                        { $$ = MakeSetAnalog(ctx, $2, $4); }
    | SET_ANALOG '[' mapref ']' '=' lit_ref_float ';'
                                        { $$ = MakeSetAnalogMapped(ctx, $3, $6); }
    | SET_PWM channel '=' lit_ref ';'   { $$ = MakeSetPwm(ctx, $2, $4); }
    | SET_USB channel '=' lit_ref ';'   { $$ = MakeSetUsb(ctx, $2, $4); }
    | RESET_COUNTER channel ';'         { $$ = MakeResetCounter(ctx, $2); }
    | SET_SERIALFIELD channel field '=' value ';'
                                        { $$ = MakeSetSerialField(ctx, $2, $3, $5); }
    | SET_KVP '[' text ']' '=' value ',' UNIT '=' text ';'
                                        { $$ = MakeSetKvp(ctx, $3, $6, $10, 0); }
    | SET_KVP '[' text ']' '=' value ',' UNIT '=' text ',' TAG '=' set_kvp_tag ';'
                                        { $$ = MakeSetKvp(ctx, $3, $6, $10, $14); }
    | SET_ACTIVE_BOARD '[' value ']' ';'
                                        { $$ = MakeSetActiveBoard(ctx, $3); }
    | SET_ACTIVE_BOARD '[' CURRENT ']' ';'
                                        { $$ = MakeSetActiveBoard(ctx, {}); }
    /* I2C */
    | I2C_START channel ';'             { $$ = MakeI2cStart(ctx, $2); }
    | I2C_STOP channel ';'              { $$ = MakeI2cStop(ctx, $2); }
    | I2C_WRITE channel '=' value opt_else ';'
                                        { $$ = MakeI2cWrite(ctx, $2, $4, $5); }
    /* transmit */
    | TRANSMIT_SERIAL channel opt_log ';'
                                        { $$ = MakeTransmitText(ctx, TTransmitTextCmd::TTarget::kSerial, $2, {}, $3); }
    | TRANSMIT_SERIAL channel text opt_log ';'
                                        { $$ = MakeTransmitText(ctx, TTransmitTextCmd::TTarget::kSerial, $2, $3, $4); }
    | TRANSMIT_RS485 channel text opt_log ';'
                                        { $$ = MakeTransmitText(ctx, TTransmitTextCmd::TTarget::kRs485, $2, $3, $4); }
    | TRANSMIT_TCP channel text opt_log ';'
                                        { $$ = MakeTransmitText(ctx, TTransmitTextCmd::TTarget::kTcp, $2, $3, $4); }
    | TRANSMIT_COM channel text opt_log ';'
                                        { $$ = MakeTransmitText(ctx, TTransmitTextCmd::TTarget::kCom, $2, $3, $4); }
    | TRANSMIT_VISA channel text opt_log ';'
                                        { $$ = MakeTransmitText(ctx, TTransmitTextCmd::TTarget::kVisa, $2, $3, $4); }
    | TRANSMIT_SPI channel text opt_log ';'
                                        { $$ = MakeTransmitSpi(ctx, $2, $3, $4); }
    | TRANSMIT_SPI channel varname '[' ']' ',' SIZE '=' value opt_log ';'
                                        { $$ = MakeTransmitSpiArray(ctx, $2, $3, $9, $10); }
    | TRANSMIT_CAN channel text ',' ID '=' value opt_log ';'
                                        { $$ = MakeTransmitCan(ctx, $2, $3, $7, $8); }
    /* packet waits */
    | WAITTX channel lit_ref wait_tail ';'
                                        { $$ = MakeWaitTx(ctx, $2, $3, $4); }
    | WAITRX channel lit_ref wait_tail ';'
                                        { $$ = MakeWaitRx(ctx, $2, $3, $4); }
    /* configuration */
    | CONFIG_SERIAL channel BAUDRATE '=' value ',' PARITY '=' parity ',' TXMODE '=' auto_manual ','
      RXMODE '=' auto_manual ',' RXTHRESHOLD '=' value ',' RXTIMEOUT '=' value ',' STXMODE '=' onoff opt_eol ';'
                                        { $$ = MakeConfigSerial(ctx, $2, $5, $21, $25, $29,
                                                                TSerialWords{$9, $13, $17, $30}); }
    | CONFIG_RS485 channel BAUDRATE '=' value ',' PARITY '=' parity ',' RXTHRESHOLD '=' int_lit ','
      RXTIMEOUT '=' int_lit opt_eol ';' { $$ = MakeConfigRs485(ctx, $2, $5, $9, $13, $17, $18); }
    | CONFIG_CAN channel BAUDRATE '=' value ',' EXTID '=' onoff ';'
                                        { $$ = MakeConfigCan(ctx, $2, $5, $9); }
    | CONFIG_SPI channel BAUDRATE '=' value ',' CLK_IDLE '=' high_low ',' TX_EDGE '=' tx_edge ';'
                                        { $$ = MakeConfigSpi(ctx, $2, $5, $9, $13); }
    | CONFIG_DIGITAL_GROUP channel '=' lit_ref ';'
                                        { $$ = MakeConfigDigitalGroup(ctx, $2, $4); }
    | CONFIG_COUNTER channel MODE '=' FREQUENCY ';'
                                        { $$ = MakeConfigCounter(ctx, $2, kCounterFrequency, kEdgeNegative); }
    | CONFIG_COUNTER channel MODE '=' COUNTER ',' EDGE '=' pos_neg ';'
                                        { $$ = MakeConfigCounter(ctx, $2, kCounterCount, $9); }
    | CONFIG_COUNTER channel MODE '=' PULSEWIDTH ',' EDGE '=' pos_neg ';'
                                        { $$ = MakeConfigCounter(ctx, $2, kCounterPulseWidth, $9); }
    | CONFIG_SUPPLY channel VOLTAGE '=' lit_ref_float ',' CURRENTLIMIT '=' lit_ref_float ';'
                                        { $$ = MakeConfigSupply(ctx, $2, $5, $9); }
    | CONFIG_PWM channel FREQUENCY '=' value ',' DUTY '=' value ';'
                                        { $$ = MakeConfigPwm(ctx, $2, $5, $9); }
    | CONFIG_PROGRAMMER '[' int_lit ']' STRING programmer_options ';'
                                        { $$ = MakeConfigProgrammer(ctx, $3, $5, $6); }
    | CONFIG_LIMITS channel LOW '=' value ';'
                                        { $$ = MakeConfigLimits(ctx, $2, $5, {}); }
    | CONFIG_LIMITS channel LOW '=' value ',' HIGH '=' value ';'
                                        { $$ = MakeConfigLimits(ctx, $2, $5, $9); }
    | CONFIG_LIMITS channel HIGH '=' value ';'
                                        { $$ = MakeConfigLimits(ctx, $2, {}, $5); }
    | CONFIG_EXTIO IN '=' int_lit ',' OUT '=' int_lit ';'
                                        { $$ = MakeConfigExtIo(ctx, $4, $8); }
    | CONFIG_TCP channel PORT '=' value ',' EOL '=' eol opt_autoclose ';'
                                        { $$ = MakeConfigTcp(ctx, $2, {}, $5, $9, $10); }
    | CONFIG_TCP channel HOST '=' text ',' PORT '=' value ',' EOL '=' eol opt_autoclose ';'
                                        { $$ = MakeConfigTcp(ctx, $2, $5, $9, $13, $14); }
    | CONFIG_TCP channel CLOSE ';'      { $$ = MakeCloseTcp(ctx, $2); }
    | CONFIG_COM channel BAUDRATE '=' value ',' EOL '=' eol ';'
                                        { $$ = MakeConfigCom(ctx, $2, $5, {}, kParityNone, {}, $9); }
    | CONFIG_COM channel BAUDRATE '=' value ',' DATABITS '=' value ',' PARITY '=' parity ','
      STOPBITS '=' value ',' EOL '=' eol ';'
                                        { $$ = MakeConfigCom(ctx, $2, $5, $9, $13, $17, $21); }
    | CONFIG_COM channel CLOSE ';'      { $$ = MakeCloseCom(ctx, $2); }
    | CONFIG_VISA channel INSTRUMENT '=' text opt_autoclose ';'
                                        { $$ = MakeConfigVisa(ctx, $2, $5, $6); }
    | CONFIG_VISA channel CLOSE ';'     { $$ = MakeCloseVisa(ctx, $2); }
    | CONFIG_BOUNDARY_SCAN channel CONTROLLER '=' text ',' LOG '=' onoff ';'
                                        { $$ = MakeConfigBoundaryScan(ctx, $2, $5, $9); }
    | CONFIG_BOUNDARY_SCAN channel CLOSE ';'
                                        { $$ = MakeCloseBoundaryScan(ctx, $2); }
    /* maps and variables */
    | MAP map_decl ON DIGITAL IN BIT bit_range ';'
                                        { $$ = ctx.EmitMap(MakeDigitalMap(ctx, $2, kDigitalInput, 0, $7)); }
    | MAP map_decl ON DIGITAL OUT GROUP int_lit ',' BIT bit_range ';'
                                        { $$ = ctx.EmitMap(MakeDigitalMap(ctx, $2, kDigitalOutput, $7, $10)); }
    | MAP map_decl ON ANALOG IN int_lit ';'
                                        { $$ = ctx.EmitMap(MakeAnalogMap(ctx, $2, kAnalogInput, $6)); }
    | MAP map_decl ON ANALOG OUT int_lit ';'
                                        { $$ = ctx.EmitMap(MakeAnalogMap(ctx, $2, kAnalogOutput, $6)); }
    | target '=' value ';'              { $$ = MakeAssign(ctx, $1, $3); }
    | target '=' value_statement ';'    { $$ = MakeAssignFrom(ctx, $1, $3); }
    /* operator, message and verdict */
    | LOG text log_options ';'          { $$ = MakeLog(ctx, $2, $3); }
    | CALIBRATE ANALOG channel calibrate_range ',' CAPTION '=' STRING opt_else calibrate_kvp ';'
                                        { $$ = MakeCalibrateAnalog(ctx, $3, $4, $8, $9, $10); }
    | CALIBRATE ANALOG '[' mapref ']' calibrate_range ',' CAPTION '=' STRING opt_else calibrate_kvp ';'
                                        { $$ = MakeCalibrateAnalogMapped(ctx, $4, $6, $10, $11, $12); }
    | SHOW_MESSAGE STRING ';'           { $$ = MakeShowMessage(ctx, $2, {}); }
    | SHOW_MESSAGE STRING ',' PICTURE '=' text ';'
                                        { $$ = MakeShowMessage(ctx, $2, $6); }
    | HIDE_MESSAGE ';'                  { $$ = MakeHideMessage(ctx); }
    | FAIL text fail_options ';'        { auto o = $3; $$ = MakeFail(ctx, std::move($2), o.first, o.second); }
    | REPAIR STRING ',' CLASS '=' repair_class ';'
                                        { $$ = MakeRepair(ctx, $2, $6, kContinue); }
    | REPAIR STRING ',' CLASS '=' repair_class ',' mode ';'
                                        { $$ = MakeRepair(ctx, $2, $6, $8); }
    /* process, sound and board detection */
    | ENABLE_BOARDDETECT ';'            { $$ = MakeBoardDetect(ctx, true); }
    | DISABLE_BOARDDETECT ';'           { $$ = MakeBoardDetect(ctx, false); }
    | PLAY_SOUND FILENAME '=' text ';'  { $$ = MakePlaySound(ctx, $4, true); }
    | PLAY_SOUND FILENAME '=' text ',' MODE '=' wait_mode ';'
                                        { $$ = MakePlaySound(ctx, $4, $8); }
    | PLAY_SOUND STOP ';'               { $$ = MakePlaySound(ctx, {}, true); }
    | VEL_CMD value value ';'           { $$ = MakeInternal(ctx, $2, $3); }
    /* flow */
    | WAITMS lit_ref ';'                { $$ = MakeWaitMs(ctx, $2); }
    ;

/* Statements whose result an assignment can take. */
value_statement
    : test_statement                    { $$ = $1; }
    | receive_statement                 { $$ = $1; }
    | i2c_read                          { $$ = $1; }
    | program_statement                 { $$ = $1; }
    | ask_statement                     { $$ = $1; }
    | run_statement                     { $$ = $1; }
    | boundary_scan_statement           { $$ = $1; }
    ;

/* Statements WAITWHILE can poll. */
wait_condition
    : test_statement                    { $$ = $1; }
    | receive_statement                 { $$ = $1; }
    | i2c_read                          { $$ = $1; }
    ;

/* ---- Blocks ---- */

block_statement
    : for_head '{' value_set '}' stmt_list ENDFOR ';'
                                        { const int32_t line = ctx.CloseBlock();
                                          $$ = ctx.Emit(MakeFor(ctx, line, $1, $3, $5)); }
    | if_head stmt_list elif_list else_part ENDIF ';'
                                        { const int32_t line = ctx.CloseBlock();
                                          $$ = ctx.Emit(MakeIf(ctx, line, $1, $2, $3, $4)); }
    | while_head stmt_list ENDWHILE ';' { const int32_t line = ctx.CloseBlock();
                                          $$ = ctx.Emit(MakeWhile(ctx, line, $1, $2)); }
    | WAITWHILE '(' lit_ref ')' opt_string wait_condition ';'
                                        { $$ = ctx.Emit(MakeWaitWhile(ctx, $3, kContinue, $5, $6)); }
    | WAITWHILE '(' lit_ref ')' ELSE mode opt_comma_string wait_condition ';'
                                        { $$ = ctx.Emit(MakeWaitWhile(ctx, $3, $6, $7, $8)); }
    | calibrate_var_head stmt_list END ';'
                                        { const int32_t line = ctx.CloseBlock();
                                          $$ = ctx.Emit(MakeCalibrateVar(ctx, line, $1, $2)); }
    ;

for_head
    : FOR loop_var                      { ctx.OpenBlock(@1); $$ = $2; ctx.DeclareLoopVariable($$); }
    ;

loop_var
    : VARNAME                           { $$ = $1; }
    | WORD                              { ctx.WordForVariable(); $$ = $1; }
    ;

value_set
    : value DOTDOT value                { $$ = ctx.Range($1, $3, ctx.Constant(1)); }
    | value DOTDOT value STEP value     { $$ = ctx.Range($1, $3, $5); }
    | value_enum                        { $$ = $1; }
    ;

value_enum
    : value                             { $$ = ctx.Enumeration($1); }
    | value_enum ',' value              { $$ = $1; ctx.AddToEnumeration(*$$, $3); }
    ;

if_head
    : IF '(' fullcond ')'               { ctx.OpenBlock(@1); $$ = $3; }
    ;

elif_list
    : %empty                            { }
    | elif_list ELIF elif_head_cond stmt_list
                                        { $$ = $1; TExprValue condition = $3;
                                          $$.push_back(TIfBranch{@2.line, std::move(condition.node), $4}); }
    ;

elif_head_cond
    : '(' fullcond ')'                  { $$ = $2; }
    ;

else_part
    : %empty                            { }
    | ELSE stmt_list                    { $$ = $2; }
    ;

while_head
    : WHILE '(' fullcond ')'            { ctx.OpenBlock(@1); $$ = $3; }
    ;

calibrate_var_head
    : CALIBRATE VAR '[' calibrate_var ']' calibrate_range ',' CAPTION '=' STRING calibrate_var_tail DO
                                        { ctx.OpenBlock(@1);
                                          $$.variable = $4; $$.range = $6; $$.caption = $10; $$.tail = $11; }
    ;

calibrate_var
    : varname                           { $$ = $1; }
    | WORD                              { ctx.WordForVariable(); $$ = $1; }
    ;

calibrate_var_tail
    : calibrate_kvp                     { $$.kvp = $1; }
    | ELSE mode calibrate_kvp           { $$.mode = $2; $$.kvp = $3; }
    | ',' UNIT '=' text ',' DECIMAL '=' value opt_else calibrate_kvp
                                        { $$.unit = $4; $$.decimals = $8; $$.mode = $9; $$.kvp = $10; }
    | ',' DECIMAL '=' value opt_else calibrate_kvp
                                        { $$.decimals = $4; $$.mode = $5; $$.kvp = $6; }
    ;

calibrate_range
    : '{' value DOTDOT value '}'        { $$.low = $2; $$.high = $4; }
    | '{' LIMITS text '}'               { $$.name = $3; }
    ;

calibrate_kvp
    : %empty                            { }
    | ',' KVP '=' text ',' UNIT '=' text
                                        { $$.name = $4; $$.unit = $8; }
    ;

opt_comma_string
    : %empty                            { }
    | ',' STRING                        { $$ = $2; }
    ;

/* ---- Variables ---- */

var_statement
    : var_head var_name ';'             { $$ = ctx.EmitDeclaration(MakeVar(ctx, $1, $2, {}, {}, false)); }
    | var_head var_name '=' value ';'   { $$ = ctx.EmitDeclaration(MakeVar(ctx, $1, $2, $4, {}, false)); }
    | var_head var_name '[' ']' ';'     { $$ = ctx.EmitDeclaration(MakeVar(ctx, $1, $2, {}, {}, true)); }
    | var_head var_name '[' ']' '=' '{' value_set '}' ';'
                                        { $$ = ctx.EmitDeclaration(MakeVar(ctx, $1, $2, {}, $7, true)); }
    ;

var_head
    : var_keyword                       { $$ = false; }
    | var_keyword GLOBAL                { $$ = true; }
    ;

var_keyword
    : VAR                               { ctx.BeginDeclaration(@1); }
    ;

var_name
    : VARNAME                           { $$ = $1; }
    | WORD                              { ctx.WordForVariable(); $$ = $1; }
    ;

target
    : varname opt_index                 { $$.name = $1; $$.index = $2; }
    | WORD opt_index                    { ctx.WordForVariable(); $$.name = $1; $$.index = $2; }
    ;

map_decl
    : MAPNAME                           { $$ = $1; ctx.DeclareMap($$); }
    | WORD                              { ctx.WordForMap(); $$ = $1; }
    ;

bit_range
    : int_lit                           { $$.first = $1; $$.last = $$.first; }
    | int_lit DOTDOT int_lit            { $$ = {$1, $3}; }
    ;

wait_tail
    : else_message                      { $$.reaction = $1; }
    | ',' PACKETS '=' value else_message
                                        { $$.packets = $4; $$.reaction = $5; }
    ;

log_options
    : %empty                            { }
    | ',' INDENT '=' int_lit            { $$.indent = $4; }
    | ',' RECORD '=' onoff              { $$.record = $4; }
    | ',' INDENT '=' int_lit ',' RECORD '=' onoff
                                        { $$.indent = $4; $$.record = $8; }
    ;

/* ---- Value-giving statements (no ";") ---- */

test_statement
    : TEST_SUPPLYCURRENT channel test_tail
                                        { $$ = MakeTestSupplyCurrent(ctx, $2, $3); }
    | TEST_DIGITAL channel test_tail    { $$ = MakeTestDigital(ctx, $2, {}, $3); }
    | TEST_DIGITAL '[' value DOTDOT value ']' test_tail
                                        { $$ = MakeTestDigital(ctx, $3, $5, $7); }
    | TEST_DIGITAL '[' mapref ']' test_tail
                                        { $$ = MakeTestDigitalMapped(ctx, $3, $5); }
    | TEST_ANALOG channel test_unit_tail
                                        { $$ = MakeTestAnalog(ctx, $2, $3); }
    | TEST_ANALOG '[' mapref ']' test_unit_tail
                                        { $$ = MakeTestAnalogMapped(ctx, $3, $5); }
    | TEST_COUNTER channel test_tail    { $$ = MakeTestCounter(ctx, $2, $3); }
    | TEST_SERIALFIELD channel '[' field ']' test_unit_tail
                                        { $$ = MakeTestSerialField(ctx, $2, $4, $6); }
    | TEST_TIME test_tail               { $$ = MakeTestTime(ctx, $2); }
    | TEST_LIMITS channel ON text limits_tail
                                        { $$ = MakeTestLimits(ctx, $2, $4, $5); }
    ;

test_tail
    : kvp_part                          { $$.kvp = $1; }
    | EXPECT cond opt_else kvp_part     { $$.condition = $2; $$.mode = $3; $$.kvp = $4; }
    | EXPECT cond opt_else ',' STRING kvp_part
                                        { $$.condition = $2; $$.mode = $3; $$.message = $5; $$.kvp = $6; }
    ;

test_unit_tail
    : kvp_unit_part                     { $$ = $1; }
    | EXPECT cond opt_else kvp_unit_part
                                        { $$ = $4; $$.condition = $2; $$.mode = $3; }
    | EXPECT cond opt_else ',' STRING kvp_unit_part
                                        { $$ = $6; $$.condition = $2; $$.mode = $3; $$.message = $5; }
    ;

limits_tail
    : kvp_unit_part                     { $$ = $1; }
    | ELSE mode kvp_unit_part           { $$ = $3; $$.mode = $2; }
    | ELSE mode ',' STRING kvp_unit_part
                                        { $$ = $5; $$.mode = $2; $$.message = $4; }
    ;

kvp_part
    : %empty                            { }
    | ',' KVP '=' text                  { $$ = $4; }
    ;

/* The key-value name and unit of a tail. */
kvp_unit_part
    : %empty                            { }
    | ',' KVP '=' text ',' UNIT '=' text
                                        { $$.kvp = $4; $$.unit = $8; }
    ;

field
    : field_name                        { $$.name = $1; }
    | field_name BITFIELD               { $$.name = $1; $$.bit = $2; }
    | TX '.' field_name                 { $$.name = $3; $$.packet = 1; }
    | TX '.' field_name BITFIELD        { $$.name = $3; $$.bit = $4; $$.packet = 1; }
    | RX '.' field_name                 { $$.name = $3; $$.packet = 2; }
    | RX '.' field_name BITFIELD        { $$.name = $3; $$.bit = $4; $$.packet = 2; }
    ;

/* Packet fields are named like maps but are no MAP entries. */
field_name
    : MAPNAME                           { $$ = $1; }
    | WORD                              { ctx.WordForMap(); $$ = $1; }
    ;

receive_statement
    : receive_keyword channel text ',' TIMEOUT '=' lit_ref opt_else opt_log
                                        { $$ = MakeReceiveText(ctx, TReceiveTextCmd::TSource($1), $2, $3, {}, $7, $8, $9); }
    | receive_keyword channel text ',' SIZE '=' value ',' TIMEOUT '=' lit_ref opt_else opt_log
                                        { $$ = MakeReceiveText(ctx, TReceiveTextCmd::TSource($1), $2, $3, $7, $11, $12, $13); }
    | RECEIVE_VISA channel text ',' TIMEOUT '=' lit_ref opt_else opt_log
                                        { $$ = MakeReceiveText(ctx, TReceiveTextCmd::TSource::kVisa, $2, $3, {}, $7, $8, $9); }
    | RECEIVE_CAN channel text ',' TIMEOUT '=' lit_ref opt_else opt_log
                                        { $$ = MakeReceiveCan(ctx, $2, $3, {}, $7, $8, $9); }
    | RECEIVE_CAN channel text ',' ID '=' value ',' TIMEOUT '=' lit_ref opt_else opt_log
                                        { $$ = MakeReceiveCan(ctx, $2, $3, $7, $11, $12, $13); }
    | RECEIVE_SPI channel               { $$ = MakeReceiveSpi(ctx, $2, {}); }
    | RECEIVE_SPI channel LOG '=' onoff { $$ = MakeReceiveSpi(ctx, $2, $5); }
    ;

receive_keyword
    : RECEIVE_SERIAL                    { $$ = int32_t(TReceiveTextCmd::TSource::kSerial); }
    | RECEIVE_RS485                     { $$ = int32_t(TReceiveTextCmd::TSource::kRs485); }
    | RECEIVE_TCP                       { $$ = int32_t(TReceiveTextCmd::TSource::kTcp); }
    | RECEIVE_COM                       { $$ = int32_t(TReceiveTextCmd::TSource::kCom); }
    ;

i2c_read
    : I2C_READ channel                  { $$ = MakeI2cRead(ctx, $2); }
    ;

program_statement
    : PROGRAM '[' int_lit ']'           { $$ = MakeProgram(ctx, $3, {}, -1); }
    | PROGRAM '[' int_lit ']' '=' text  { $$ = MakeProgram(ctx, $3, $6, -1); }
    | PROGRAM '[' int_lit ']' '=' text ',' TYPE '=' PRODUCTION
                                        { $$ = MakeProgram(ctx, $3, $6, 1); }
    | PROGRAM '[' int_lit ']' '=' text ',' TYPE '=' TEST
                                        { $$ = MakeProgram(ctx, $3, $6, 0); }
    ;

ask_statement
    : ASK text ',' TYPE '=' ask_type ask_options
                                        { $$ = MakeAsk(ctx, $2, $6, $7); }
    ;

ask_options
    : ask_timeout                       { $$ = $1; }
    | ',' PICTURE '=' text ask_timeout  { $$ = $5; $$.picture = $4; }
    ;

ask_timeout
    : %empty                            { }
    | ',' TIMEOUT '=' lit_ref           { $$.timeout = $4; }
    | ',' TIMEOUT '=' lit_ref ELSE mode { $$.timeout = $4; $$.mode = $6; }
    ;

run_statement
    : RUN text run_options run_expect opt_else
                                        { $$ = MakeRun(ctx, $2, $3, $4, $5); }
    ;

run_options
    : %empty                            { }
    | ',' MODE '=' wait_mode            { $$.wait = $4; }
    | ',' HIDE '=' onoff                { $$.hide = $4; }
    | ',' MODE '=' wait_mode ',' HIDE '=' onoff
                                        { $$.wait = $4; $$.hide = $8; }
    ;

run_expect
    : %empty                            { }
    | EXPECT cond                       { $$ = $2; }
    ;

boundary_scan_statement
    : BOUNDARY_SCAN channel PROJECT '=' text ',' TEST '=' text
                                        { $$ = MakeBoundaryScan(ctx, $2, $5, $9); }
    ;

/* ---- Option words ---- */

parity
    : NONE                              { $$ = kParityNone; }
    | ODD                               { $$ = kParityOdd; }
    | EVEN                              { $$ = kParityEven; }
    ;

auto_manual
    : MANUAL                            { $$ = kTransferManual; }
    | AUTO                              { $$ = kTransferAuto; }
    ;

eol
    : NONE                              { $$ = kEolNone; }
    | CR                                { $$ = kEolCr; }
    | LF                                { $$ = kEolLf; }
    | CR_RX_ANY                         { $$ = kEolCrRxAny; }
    | LF_RX_ANY                         { $$ = kEolLfRxAny; }
    | CRLF                              { $$ = kEolCrLf; }
    ;

opt_eol
    : %empty                            { $$ = kEolNone; }
    | ',' EOL '=' eol                   { $$ = $4; }
    ;

opt_autoclose
    : %empty                            { }
    | ',' AUTOCLOSE '=' onoff           { $$ = $4; }
    ;

high_low
    : LOW                               { $$ = 0; }
    | HIGH                              { $$ = 1; }
    ;

tx_edge
    : IDLE_TO_ACT                       { $$ = 0; }
    | ACT_TO_IDLE                       { $$ = 1; }
    ;

pos_neg
    : NEG                               { $$ = kEdgeNegative; }
    | POS                               { $$ = kEdgePositive; }
    ;
ask_type
    : OK                                { $$ = kAskOk; }
    | YESNO                             { $$ = kAskYesNo; }
    | INPUT                             { $$ = kAskInput; }
    ;

repair_class
    : VISUAL                            { $$ = kRepairVisual; }
    | ELECTRICAL                        { $$ = kRepairElectrical; }
    | MIXED                             { $$ = kRepairMixed; }
    ;

wait_mode
    : WAIT                              { $$ = true; }
    | NOWAIT                            { $$ = false; }
    ;

set_kvp_tag
    : NONE                              { $$ = 0; }
    | PASSED                            { $$ = 1; }
    | FAILED                            { $$ = 2; }
    | LIMIT                             { $$ = 3; }
    ;

/* PIC programmers: MODE, SUPPLY and SPEED, each optional, in this order;
   boot-loader programmers: their serial channel, pins and crystal. */
programmer_options
    : %empty                            { }
    | ',' MODE '=' vpp_vdd programmer_after_mode
                                        { $$ = $5; $$.mode = $4; }
    | ',' SUPPLY '=' int_lit programmer_after_supply
                                        { $$.supply = $4; $$.slow = $5; }
    | ',' SPEED '=' slow_normal         { $$.slow = $4; }
    | ',' SERIAL '=' int_lit ',' RESET '=' mapref ',' BOOT '=' mapref ',' XTAL '=' int_lit
                                        { $$.serial = $4; $$.reset = $8; $$.boot = $12; $$.xtal = $16; }
    ;

programmer_after_mode
    : %empty                            { }
    | ',' SUPPLY '=' int_lit programmer_after_supply
                                        { $$.supply = $4; $$.slow = $5; }
    | ',' SPEED '=' slow_normal         { $$.slow = $4; }
    ;

programmer_after_supply
    : %empty                            { $$ = false; }
    | ',' SPEED '=' slow_normal         { $$ = $4; }
    ;

vpp_vdd
    : VDD_FIRST                         { $$ = kVddFirst; }
    | VPP_FIRST                         { $$ = kVppFirst; }
    ;

slow_normal
    : NORMAL                            { $$ = false; }
    | SLOW                              { $$ = true; }
    ;

fail_options
    : %empty                            { $$ = {kContinue, 0}; }
    | ',' mode                          { $$ = {$2, 0}; }
    | ',' INDENT '=' int_lit            { $$ = {kContinue, $4}; }
    | ',' mode ',' INDENT '=' int_lit   { $$ = {$2, $6}; }
    ;

/* ---- Packet-definition files ---- */

packet_file
    : packet_file_head packet_byte_order packet_list
                                        { PacketFileEnd(ctx); }
    ;

packet_byte_order
    : ENDIANESS '=' endianness ';'      { PacketByteOrder(ctx, $3); }
    ;

packet_file_head
    : '[' PACKETDEFINITIONS ']'         { PacketFileBegin(ctx); }
    ;

endianness
    : MSBYTE_FIRST                      { $$ = 0; }
    | LSBYTE_FIRST                      { $$ = 1; }
    ;

packet_list
    : packet
    | packet_list packet
    ;

packet
    : tx_head tx_fields
    | rx_head rx_fields
    ;

tx_head
    : '[' TX ']'                        { PacketTxBegin(ctx); }
    ;

rx_head
    : '[' RX ']'                        { PacketRxBegin(ctx); }
    ;

tx_fields
    : tx_field
    | tx_fields tx_field
    | tx_fields error ';'
    ;

rx_fields
    : rx_field
    | rx_fields rx_field
    | rx_fields error ';'
    ;

tx_field
    : MAPNAME ':' SIZE '=' int_lit ',' DEFAULT '=' int_lit ';'
                                        { PacketTxField(ctx, $1, $5, $9); }
    | MAPNAME ':' SIZE '=' int_lit ',' DEFAULT '=' CALC '(' bit_range ',' checksum_method ',' int_lit ')' ';'
                                        { PacketTxChecksumField(ctx, $1, $5, $11, $13, $15); }
    ;

rx_field
    : MAPNAME ':' SIZE '=' int_lit ';'  { PacketRxField(ctx, $1, $5, 0); }
    | MAPNAME ':' SIZE '=' int_lit ',' DEFAULT '=' int_lit ';'
                                        { PacketRxField(ctx, $1, $5, $9); }
    | MAPNAME ':' SIZE '=' int_lit ',' DEFAULT '=' CALC '(' bit_range ',' checksum_method ',' int_lit ')' ';'
                                        { PacketRxChecksumField(ctx, $1, $5, $11, $13, $15); }
    ;

checksum_method
    : ADD                               { $$ = 1; }
    | SUB                               { $$ = 2; }
    | XOR                               { $$ = 3; }
    ;

%%

void calvex::language::TGrammar::error(const location_type&, const std::string& message) {
    ctx.ParseError(message);
}
