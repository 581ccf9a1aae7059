// The constant sprite tables of a match, the profile rules and the companion loader.
#include "zk/resources/match_sprites.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zk/base/checked.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/formats/theme_sprite.h"

namespace zk::resources {
namespace {

using formats::SprProfile;

// Each row gives an id together with its full path, because an id need not have a row in
// kSpriteFiles. Id 46 has none, so sprite_file_path(46) returns nothing and this row is where its
// path comes from. Ids such as 24, 31 and 429 are also in kCompanionBases, so loading them lets
// load_companion_sprites add two more sprites for each.
constexpr SpriteRequest kMovementSprites[] = {
    {24, "data\\spr\\wjump.spr"},
    {27, "data\\spr\\wflyup.spr"},
    {28, "data\\spr\\wflydn.spr"},
    {29, "data\\spr\\wflylnk.spr"},
    {30, "data\\spr\\wbackflp.spr"},
    {31, "data\\spr\\wland1.spr"},
    {34, "data\\spr\\wland2.spr"},
    {37, "data\\spr\\wwalk.spr"},
    {40, "data\\spr\\wbrth1.spr"},
    {43, "data\\spr\\wbrth2.spr"},
    {23, "data\\spr\\wroll.spr"},
    {429, "data\\spr\\wslide.spr"},
    {432, "data\\spr\\wsldlk1.spr"},
    {435, "data\\spr\\wsldlk2.spr"},
    {438, "data\\spr\\wtwang.spr"},
    // The falling sprite is read a second time under its own id.
    {46, "data\\spr\\wflydn.spr"},
};

// Id 14 is a companion base and its first variant, 15, is listed here too. When both are passed as
// base sprites, the companion loader finds 15 already present and adds only 16. Id 18 is not a
// companion base, so it brings in nothing else.
constexpr SpriteRequest kActionSprites[] = {
    {14, "data\\spr\\wdie.spr"},     {15, "data\\spr\\wdieu.spr"},    {18, "data\\spr\\wfly1.spr"},
    {345, "data\\spr\\wbazlnk.spr"}, {348, "data\\spr\\wbaz.spr"},    {351, "data\\spr\\wbazbak.spr"},
    {135, "data\\spr\\wthrow.spr"},  {138, "data\\spr\\wthrbak.spr"}, {166, "data\\spr\\wgrnlnk.spr"},
    {141, "data\\spr\\wthrgrn.spr"}, {169, "data\\spr\\wgrnbak.spr"},
};

// None of these ids is in kCompanionBases, whose largest value is 438, so this table adds no
// companions. Id 603 is the exception in sprite_profile_for, where the bytes decide between two
// packed profiles.
constexpr SpriteRequest kMarkerSprites[] = {
    {474, "data\\spr\\ropecuff.spr"}, {475, "data\\spr\\ropetip.spr"},  {575, "data\\spr\\crossr1.spr"},
    {576, "data\\spr\\crossb1.spr"},  {581, "data\\spr\\crossr2.spr"},  {582, "data\\spr\\crossb2.spr"},
    {587, "data\\spr\\crossr3.spr"},  {588, "data\\spr\\crossb3.spr"},  {603, "data\\spr\\blob.spr"},
    {610, "data\\spr\\arrowdnr.spr"}, {611, "data\\spr\\arrowdnb.spr"}, {634, "data\\spr\\tcloud.spr"},
    {604, "data\\spr\\crshairr.spr"}, {605, "data\\spr\\crshairb.spr"}, {616, "data\\spr\\cursorr.spr"},
    {617, "data\\spr\\cursorb.spr"},
};

// This table shares no id with kMarkerSprites. For the cross, crshair, arrowdn and cursor files,
// the names ending in r and b are in that table and those in g, y, p and c are here, while all six
// marker files are here. A new colour variant must go into just one of the two tables if they are
// to stay disjoint.
constexpr SpriteRequest kTeamColourSprites[] = {
    {3, "data\\spr\\clouds.spr"},     {4, "data\\spr\\cloudm.spr"},     {5, "data\\spr\\cloudl.spr"},
    {577, "data\\spr\\crossg1.spr"},  {578, "data\\spr\\crossy1.spr"},  {579, "data\\spr\\crossp1.spr"},
    {580, "data\\spr\\crossc1.spr"},  {583, "data\\spr\\crossg2.spr"},  {584, "data\\spr\\crossy2.spr"},
    {585, "data\\spr\\crossp2.spr"},  {586, "data\\spr\\crossc2.spr"},  {589, "data\\spr\\crossg3.spr"},
    {590, "data\\spr\\crossy3.spr"},  {591, "data\\spr\\crossp3.spr"},  {592, "data\\spr\\crossc3.spr"},
    {606, "data\\spr\\crshairg.spr"}, {607, "data\\spr\\crshairy.spr"}, {608, "data\\spr\\crshairp.spr"},
    {609, "data\\spr\\crshairc.spr"}, {612, "data\\spr\\arrowdng.spr"}, {613, "data\\spr\\arrowdny.spr"},
    {614, "data\\spr\\arrowdnp.spr"}, {615, "data\\spr\\arrowdnc.spr"}, {618, "data\\spr\\cursorg.spr"},
    {619, "data\\spr\\cursory.spr"},  {620, "data\\spr\\cursorp.spr"},  {621, "data\\spr\\cursorc.spr"},
    {622, "data\\spr\\markerr.spr"},  {623, "data\\spr\\markerb.spr"},  {624, "data\\spr\\markerg.spr"},
    {625, "data\\spr\\markery.spr"},  {626, "data\\spr\\markerp.spr"},  {627, "data\\spr\\markerc.spr"},
};

// Every id here is a companion base, and both following ids have names in kSpriteFiles. These 15
// rows can therefore bring in up to 30 more sprites, for example 49 and 50 for id 48.
constexpr SpriteRequest kIdleSprites[] = {
    {48, "data\\spr\\wblink1.spr"}, {51, "data\\spr\\wblink2.spr"}, {54, "data\\spr\\wglnce1.spr"},
    {57, "data\\spr\\wglnce2.spr"}, {60, "data\\spr\\wbghead.spr"}, {66, "data\\spr\\wpeek.spr"},
    {69, "data\\spr\\wulook.spr"},  {72, "data\\spr\\wolook.spr"},  {75, "data\\spr\\wscrtch.spr"},
    {81, "data\\spr\\wmunch.spr"},  {84, "data\\spr\\wtache.spr"},  {87, "data\\spr\\wlazy.spr"},
    {90, "data\\spr\\wscarey.spr"}, {63, "data\\spr\\wfist.spr"},   {78, "data\\spr\\waccuse.spr"},
};

// The stem is the bare file name. sprite_file_path adds the folder and the extension, so a row
// must contain neither.
struct SpriteFileEntry {
  std::uint32_t id;
  std::string_view stem;
};

// Sorted by id; ids 277, 278 and 279 all name the same file.
constexpr SpriteFileEntry kSpriteFiles[] = {
    {3, "clouds"},     {4, "cloudm"},     {5, "cloudl"},       {9, "tvtop"},        {10, "tvbottom"},
    {11, "tvleft"},    {12, "tvright"},   {13, "tvhigh"},      {14, "wdie"},        {15, "wdieu"},
    {16, "wdied"},     {18, "wfly1"},     {19, "wfly2"},       {20, "wfly3"},       {21, "wbungee"},
    {22, "wbatrope"},  {23, "wroll"},     {24, "wjump"},       {25, "wjumpu"},      {26, "wjumpd"},
    {27, "wflyup"},    {28, "wflydn"},    {29, "wflylnk"},     {30, "wbackflp"},    {31, "wland1"},
    {32, "wland1u"},   {33, "wland1d"},   {34, "wland2"},      {35, "wland2u"},     {36, "wland2d"},
    {37, "wwalk"},     {38, "wwalku"},    {39, "wwalkd"},      {40, "wbrth1"},      {41, "wbrth1u"},
    {42, "wbrth1d"},   {43, "wbrth2"},    {44, "wbrth2u"},     {45, "wbrth2d"},     {48, "wblink1"},
    {49, "wblink1u"},  {50, "wblink1d"},  {51, "wblink2"},     {52, "wblink2u"},    {53, "wblink2d"},
    {54, "wglnce1"},   {55, "wglnce1u"},  {56, "wglnce1d"},    {57, "wglnce2"},     {58, "wglnce2u"},
    {59, "wglnce2d"},  {60, "wbghead"},   {61, "wbgheadu"},    {62, "wbgheadd"},    {63, "wfist"},
    {64, "wfistu"},    {65, "wfistd"},    {66, "wpeek"},       {67, "wpeeku"},      {68, "wpeekd"},
    {69, "wulook"},    {70, "wulooku"},   {71, "wulookd"},     {72, "wolook"},      {73, "wolooku"},
    {74, "wolookd"},   {75, "wscrtch"},   {76, "wscrtchu"},    {77, "wscrtchd"},    {78, "waccuse"},
    {79, "waccuseu"},  {80, "waccused"},  {81, "wmunch"},      {82, "wmunchu"},     {83, "wmunchd"},
    {84, "wtache"},    {85, "wtacheu"},   {86, "wtached"},     {87, "wlazy"},       {88, "wlazyu"},
    {89, "wlazyd"},    {90, "wscarey"},   {91, "wscareyu"},    {92, "wscareyd"},    {93, "wwinner"},
    {94, "whatlnk"},   {95, "whatlnku"},  {96, "whatlnkd"},    {97, "whatbak"},     {98, "whatbaku"},
    {99, "whatbakd"},  {100, "wnukelk"},  {101, "wnukelku"},   {102, "wnukelkd"},   {103, "wnukebk"},
    {104, "wnukebku"}, {105, "wnukebkd"}, {106, "wblowlk"},    {107, "wblowlku"},   {108, "wblowlkd"},
    {109, "wblowbk"},  {110, "wblowbku"}, {111, "wblowbkd"},   {112, "wblowa"},     {113, "wblowau"},
    {114, "wblowad"},  {115, "wbloww"},   {116, "wblowwu"},    {117, "wblowwd"},    {118, "wparalnk"},
    {119, "wparacht"}, {120, "wparbak"},  {121, "wparbaku"},   {122, "wparbakd"},   {123, "wkamlnk"},
    {124, "wkamlnku"}, {125, "wkamlnkd"}, {126, "wkamjmp"},    {127, "wkami1"},     {128, "wkami2"},
    {129, "wkami3"},   {130, "wkami4"},   {131, "wkami5"},     {132, "wkambmr"},    {133, "wkambmru"},
    {134, "wkambmrd"}, {135, "wthrow"},   {136, "wthrowu"},    {137, "wthrowd"},    {138, "wthrbak"},
    {139, "wthrbaku"}, {140, "wthrbakd"}, {141, "wthrgrn"},    {142, "wthrgrnu"},   {143, "wthrgrnd"},
    {144, "wdrllnk"},  {145, "wdrllnku"}, {146, "wdrllnkd"},   {147, "wdrill"},     {148, "wdrlbak"},
    {149, "wdrlbaku"}, {150, "wdrlbakd"}, {151, "wbsblnk"},    {152, "wbsblnku"},   {153, "wbsblnkd"},
    {154, "wbsbaim"},  {155, "wbsbaimu"}, {156, "wbsbaimd"},   {157, "wbsbswn"},    {158, "wbsbswnu"},
    {159, "wbsbswnd"}, {160, "wbsbbk2"},  {161, "wbsbbk2u"},   {162, "wbsbbk2d"},   {163, "wbsbbak"},
    {164, "wbsbbaku"}, {165, "wbsbbakd"}, {166, "wgrnlnk"},    {167, "wgrnlnku"},   {168, "wgrnlnkd"},
    {169, "wgrnbak"},  {170, "wgrnbaku"}, {171, "wgrnbakd"},   {172, "wthrcls"},    {173, "wthrclsu"},
    {174, "wthrclsd"}, {175, "wclslnk"},  {176, "wclslnku"},   {177, "wclslnkd"},   {178, "wclsbak"},
    {179, "wclsbaku"}, {180, "wclsbakd"}, {181, "wthrhcl"},    {182, "wthrhclu"},   {183, "wthrhcld"},
    {184, "whcllnk"},  {185, "whcllnku"}, {186, "whcllnkd"},   {187, "whclbak"},    {188, "whclbaku"},
    {189, "whclbakd"}, {190, "wthrban"},  {191, "wthrbanu"},   {192, "wthrband"},   {193, "wbanlnk"},
    {194, "wbanlnku"}, {195, "wbanlnkd"}, {196, "wbanbak"},    {197, "wbanbaku"},   {198, "wbanbakd"},
    {199, "wthrpbm"},  {200, "wthrpbmu"}, {201, "wthrpbmd"},   {202, "wpbmlnk"},    {203, "wpbmlnku"},
    {204, "wpbmlnkd"}, {205, "wpbmbak"},  {206, "wpbmbaku"},   {207, "wpbmbakd"},   {208, "wthrhgr"},
    {209, "wthrhgru"}, {210, "wthrhgrd"}, {211, "whgrlnk"},    {212, "whgrlnku"},   {213, "whgrlnkd"},
    {214, "whgrbak"},  {215, "whgrbaku"}, {216, "whgrbakd"},   {217, "wdynlnk"},    {218, "wdynlnku"},
    {219, "wdynlnkd"}, {220, "wdynbak"},  {221, "wdynbaku"},   {222, "wdynbakd"},   {223, "wvaslnk"},
    {224, "wvaslnku"}, {225, "wvaslnkd"}, {226, "wvasbak"},    {227, "wvasbaku"},   {228, "wvasbakd"},
    {229, "wminlnk"},  {230, "wminlnku"}, {231, "wminlnkd"},   {232, "wminbak"},    {233, "wminbaku"},
    {234, "wminbakd"}, {235, "wcowlnk"},  {236, "wcowlnku"},   {237, "wcowlnkd"},   {238, "wcowbak"},
    {239, "wcowbaku"}, {240, "wcowbakd"}, {241, "wshplnk"},    {242, "wshplnku"},   {243, "wshplnkd"},
    {244, "wshpbak"},  {245, "wshpbaku"}, {246, "wshpbakd"},   {247, "wclnlnk"},    {248, "wclnlnku"},
    {249, "wclnlnkd"}, {250, "wclnbak"},  {251, "wclnbaku"},   {252, "wclnbakd"},   {253, "wwmnlnk"},
    {254, "wwmnlnku"}, {255, "wwmnlnkd"}, {256, "wwmnbak"},    {257, "wwmnbaku"},   {258, "wwmnbakd"},
    {259, "wwmn2lk"},  {260, "wwmn2lku"}, {261, "wwmn2lkd"},   {262, "wwmn2bk"},    {263, "wwmn2bku"},
    {264, "wwmn2bkd"}, {265, "wprdlnk"},  {266, "wprdlnku"},   {267, "wprdlnkd"},   {268, "wsurlnk"},
    {269, "wsurlnku"}, {270, "wsurlnkd"}, {271, "wsurndr"},    {272, "wsurndru"},   {273, "wsurndrd"},
    {274, "wsurbak"},  {275, "wsurbaku"}, {276, "wsurbakd"},   {277, "wsurlk2"},    {278, "wsurlk2"},
    {279, "wsurlk2"},  {280, "wiced1"},   {281, "wiced2"},     {282, "wskplnk"},    {283, "wskplnku"},
    {284, "wskplnkd"}, {285, "wskipgo"},  {286, "wskipgou"},   {287, "wskipgod"},   {288, "wskpbak"},
    {289, "wskpbaku"}, {290, "wskpbakd"}, {291, "wprod"},      {292, "wprodu"},     {293, "wprodd"},
    {294, "wprdbk2"},  {295, "wprdbk2u"}, {296, "wprdbk2d"},   {297, "wprdbak"},    {298, "wprdbaku"},
    {299, "wprdbakd"}, {300, "wairlnk"},  {301, "wairlnku"},   {302, "wairlnkd"},   {303, "wairtlk"},
    {304, "wairtlku"}, {305, "wairtlkd"}, {306, "wairbak"},    {307, "wairbaku"},   {308, "wairbakd"},
    {309, "wtellnk"},  {310, "wtellnku"}, {311, "wtellnkd"},   {312, "wteltlk"},    {313, "wteltlku"},
    {314, "wteltlkd"}, {315, "wtelbak"},  {316, "wtelbaku"},   {317, "wtelbakd"},   {318, "wteldsv"},
    {319, "wteldsvu"}, {320, "wteldsvd"}, {321, "wbndlnk"},    {322, "wbndlnku"},   {323, "wbndlnkd"},
    {324, "wfirbl1"},  {325, "wfirbl1u"}, {326, "wfirbl1d"},   {327, "wfirbl2"},    {328, "wfirbl2u"},
    {329, "wfirbl2d"}, {330, "wfirair"},  {331, "wjapbak"},    {332, "wjapbaku"},   {333, "wjapbakd"},
    {334, "wpnclnk"},  {335, "wpnclnku"}, {336, "wpnclnkd"},   {337, "wpncup"},     {338, "wpnctop"},
    {339, "wpncbak"},  {340, "wpncbaku"}, {341, "wpncbakd"},   {342, "wbndbak"},    {343, "wbndbaku"},
    {344, "wbndbakd"}, {345, "wbazlnk"},  {346, "wbazlnku"},   {347, "wbazlnkd"},   {348, "wbaz"},
    {349, "wbazu"},    {350, "wbazd"},    {351, "wbazbak"},    {352, "wbazbaku"},   {353, "wbazbakd"},
    {354, "wbz2lnk"},  {355, "wbz2lnku"}, {356, "wbz2lnkd"},   {357, "wbaz2"},      {358, "wbaz2u"},
    {359, "wbaz2d"},   {360, "wbz2bak"},  {361, "wbz2baku"},   {362, "wbz2bakd"},   {363, "wbatlnk"},
    {364, "wbatlnku"}, {365, "wbatlnkd"}, {366, "wbataim"},    {367, "wbataimu"},   {368, "wbataimd"},
    {369, "wbatfrd"},  {370, "wbatfrdu"}, {371, "wbatfrdd"},   {372, "wbatbk2"},    {373, "wbatbk2u"},
    {374, "wbatbk2d"}, {375, "wbatbak"},  {376, "wbatbaku"},   {377, "wbatbakd"},   {378, "wuzilnk"},
    {379, "wuzilnku"}, {380, "wuzilnkd"}, {381, "wuzi"},       {382, "wuziu"},      {383, "wuzid"},
    {384, "wuzif"},    {385, "wuzifu"},   {386, "wuzifd"},     {387, "wuzibak"},    {388, "wuzibaku"},
    {389, "wuzibakd"}, {390, "wshglnk"},  {391, "wshglnku"},   {392, "wshglnkd"},   {393, "wshotg"},
    {394, "wshotgu"},  {395, "wshotgd"},  {396, "wshotp"},     {397, "wshotpu"},    {398, "wshotpd"},
    {399, "wshotf"},   {400, "wshotfu"},  {401, "wshotfd"},    {402, "wshgbak"},    {403, "wshgbaku"},
    {404, "wshgbakd"}, {405, "whgnlnk"},  {406, "whgnlnku"},   {407, "whgnlnkd"},   {408, "whandg"},
    {409, "whandgu"},  {410, "whandgd"},  {411, "whandf"},     {412, "whandfu"},    {413, "whandfd"},
    {414, "whgnbak"},  {415, "whgnbaku"}, {416, "whgnbakd"},   {417, "wmgnlnk"},    {418, "wmgnlnku"},
    {419, "wmgnlnkd"}, {420, "wmini"},    {421, "wminiu"},     {422, "wminid"},     {423, "wminif"},
    {424, "wminifu"},  {425, "wminifd"},  {426, "wmgnbak"},    {427, "wmgnbaku"},   {428, "wmgnbakd"},
    {429, "wslide"},   {430, "wslideu"},  {431, "wslided"},    {432, "wsldlk1"},    {433, "wsldlk1u"},
    {434, "wsldlk1d"}, {435, "wsldlk2"},  {436, "wsldlk2u"},   {437, "wsldlk2d"},   {438, "wtwang"},
    {439, "wtwangu"},  {440, "wtwangd"},  {446, "wcrate1"},    {447, "wcrate2"},    {448, "wcrate0"},
    {449, "mcrate1"},  {450, "mcrate2"},  {451, "mcrate0"},    {452, "oildrum1"},   {453, "oildrum2"},
    {456, "cowwalk"},  {457, "cowjump"},  {458, "sally"},      {459, "woman"},      {460, "sheepwlk"},
    {461, "clonewlk"}, {462, "pigeonr0"}, {463, "pigeonr1"},   {464, "pigeonr2"},   {465, "pigeonr3"},
    {466, "spsheep1"}, {467, "spsheep2"}, {469, "mineon"},     {470, "mineoff"},    {471, "missile"},
    {472, "bullet"},   {473, "donkey"},   {474, "ropecuff"},   {475, "ropetip"},    {476, "hmissil1"},
    {477, "hmissil2"}, {478, "airmisl"},  {479, "hairmsl"},    {480, "letter1"},    {481, "letter2"},
    {482, "grenade"},  {483, "hgrenade"}, {484, "bible"},      {485, "tamborin"},   {486, "mortar"},
    {487, "cluster"},  {488, "clustlet"}, {489, "hcluster"},   {490, "hclustlt"},   {491, "banana"},
    {492, "sbanana"},  {493, "petrolbm"}, {494, "dynamite"},   {495, "vase"},       {496, "vasebit1"},
    {497, "vasebit2"}, {498, "vasebit3"}, {499, "airjetb"},    {500, "airjetg"},    {501, "airjeto"},
    {502, "postbox"},  {503, "fireball"}, {504, "firehit"},    {505, "kamismk"},    {506, "basehit"},
    {507, "mbbomb"},   {508, "shptruck"}, {509, "sheepfal"},   {510, "cpttruck"},   {511, "carpet1"},
    {512, "carpet2"},  {575, "crossr1"},  {576, "crossb1"},    {577, "crossg1"},    {578, "crossy1"},
    {579, "crossp1"},  {580, "crossc1"},  {581, "crossr2"},    {582, "crossb2"},    {583, "crossg2"},
    {584, "crossy2"},  {585, "crossp2"},  {586, "crossc2"},    {587, "crossr3"},    {588, "crossb3"},
    {589, "crossg3"},  {590, "crossy3"},  {591, "crossp3"},    {592, "crossc3"},    {593, "flame1"},
    {594, "flame2"},   {595, "debris"},   {596, "petrol1"},    {597, "petrol2"},    {598, "petrol3"},
    {599, "petrol4"},  {600, "petrol5"},  {601, "petrol6"},    {602, "replay"},     {603, "blob"},
    {604, "crshairr"}, {605, "crshairb"}, {606, "crshairg"},   {607, "crshairy"},   {608, "crshairp"},
    {609, "crshairc"}, {610, "arrowdnr"}, {611, "arrowdnb"},   {612, "arrowdng"},   {613, "arrowdny"},
    {614, "arrowdnp"}, {615, "arrowdnc"}, {616, "cursorr"},    {617, "cursorb"},    {618, "cursorg"},
    {619, "cursory"},  {620, "cursorp"},  {621, "cursorc"},    {622, "markerr"},    {623, "markerb"},
    {624, "markerg"},  {625, "markery"},  {626, "markerp"},    {627, "markerc"},    {628, "exhaust"},
    {629, "hexhaust"}, {630, "wexhaust"}, {631, "qexhaust"},   {632, "feather"},    {633, "mexhaust"},
    {634, "tcloud"},   {635, "smklt25"},  {636, "smklt50"},    {637, "smklt75"},    {638, "smklt100"},
    {639, "smkdrk20"}, {640, "smkdrk30"}, {641, "smkdrk40"},   {642, "smkdrk50"},   {643, "smkdrk75"},
    {644, "smkdk100"}, {645, "smkred25"}, {646, "smkred50"},   {647, "smkred75"},   {648, "smkrd100"},
    {649, "smkgrn25"}, {650, "smkgrn50"}, {651, "smkgrn75"},   {652, "smkgr100"},   {653, "circle25"},
    {654, "circle50"}, {655, "circle75"}, {656, "circl100"},   {657, "uzihit"},     {658, "uzicase"},
    {661, "shothit"},  {662, "shotcase"}, {663, "tumbethit1"}, {664, "tumbethit2"}, {665, "skdsmoke"},
};
// The count catches a row dropped or added by accident, but it does not check the order.
// sprite_file_stem runs a binary search, so a row placed out of order could make its own id or
// others impossible to find while this line still compiles.
static_assert(std::size(kSpriteFiles) == 585);

// For each id listed here, the next two ids are the up and down variants of the same sprite: 24 is
// wjump, 25 is wjumpu and 26 is wjumpd. For 277 the two following ids name the same file as the
// base. Before adding an id, check that id + 1 and id + 2 really belong to it, because
// load_companion_sprites works them out by addition alone.
constexpr std::uint32_t kCompanionBases[] = {
    14,  24,  31,  34,  37,  40,  43,  48,  51,  54,  57,  60,  63,  66,  69,  72,  75,  78,  81,
    84,  87,  90,  94,  97,  100, 103, 106, 109, 112, 120, 123, 132, 135, 138, 141, 144, 148, 151,
    154, 157, 160, 163, 166, 169, 172, 175, 178, 181, 184, 187, 190, 193, 196, 199, 202, 205, 208,
    211, 214, 217, 220, 223, 226, 229, 232, 235, 238, 241, 244, 247, 250, 253, 256, 259, 265, 268,
    271, 274, 277, 282, 285, 288, 291, 294, 297, 300, 303, 306, 309, 312, 315, 318, 321, 324, 327,
    331, 334, 339, 342, 345, 348, 351, 354, 357, 360, 363, 366, 369, 372, 375, 378, 381, 384, 387,
    390, 393, 396, 399, 402, 405, 408, 411, 414, 417, 420, 423, 426, 429, 432, 435, 438,
};
// Lookups in this list are linear, so its order does not matter. Only the number of entries is
// pinned here.
static_assert(std::size(kCompanionBases) == 131);

// The one sprite outside the base list whose up and down variants are companions.
constexpr std::uint32_t kBlowWideSprite = 115;
// The profile of this id is settled by probing its bytes in sprite_profile_for.
// default_sprite_profile has no special case for it and answers Packed80.
constexpr std::uint32_t kBlobSprite = 603;
// This id gets Packed32 by default, like the ids in kProfile2Sprites. It has no row in
// kSpriteFiles, so no path can be derived from it.
constexpr std::uint32_t kWaterProfileSprite = 17;

// These ids start from Packed32, and sprite_profile_for may then replace that with a detected
// profile. The gaps matter: 548, 553, 556, 562, 564 and 572 lie inside the range but are left out,
// so they stay at Packed80. Do not shorten the list to a range check.
constexpr std::uint32_t kProfile2Sprites[] = {513, 532, 533, 534, 535, 536, 537, 538, 539, 540, 541, 542, 543,
                                              544, 545, 546, 547, 549, 550, 551, 552, 554, 555, 557, 558, 559,
                                              560, 561, 563, 565, 566, 567, 568, 569, 570, 571, 573, 574};
// Pins the number of ids, so that losing one from the long list stops the build instead of quietly
// moving that sprite to Packed80.
static_assert(std::size(kProfile2Sprites) == 38);

// A linear scan by id alone; the bytes are not compared. The companion loader runs it over three
// lists to keep one id from being loaded twice.
bool contains_id(std::span<const MatchSpriteEntry> entries, std::uint32_t id) noexcept {
  return std::any_of(entries.begin(), entries.end(),
                     [id](const MatchSpriteEntry& e) { return e.resource == id; });
}

// Whether the bytes read as a whole envelope of the profile (at most 4 MiB, nothing after it).
bool reads_as_whole_envelope(base::Bytes bytes, SprProfile profile) noexcept {
  // Only the envelope is tested and the reason for a failure is dropped, which suits a probe that
  // may go on to try another profile. A true result says nothing about the metadata inside, which
  // packed_profile still has to parse.
  return formats::read_spr_envelope_for_profile(bytes, profile).has_value();
}

// Parses the bytes only to validate them. The parsed sprite is discarded and the profile passed in
// is handed back, so a caller gets either a profile known to parse or the parser's message.
std::expected<SprProfile, base::TextError> theme_profile(base::Bytes bytes, SprProfile profile) {
  const auto theme = formats::parse_theme_spr(bytes, profile);
  if (!theme) return std::unexpected(base::TextError(theme.error().message()));
  return profile;
}

// Call this only after reads_as_whole_envelope has returned true for the same bytes and profile.
// The envelope is read again here and dereferenced without a test, so that earlier probe is what
// guarantees there is a value.
std::expected<SprProfile, base::TextError> packed_profile(base::Bytes bytes, SprProfile profile) {
  const auto envelope = formats::read_spr_envelope_for_profile(bytes, profile);
  const auto metadata = formats::parse_spr_metadata(*envelope, profile);
  if (!metadata) return std::unexpected(base::TextError(metadata.error().message()));
  return profile;
}

}  // namespace

// The spans point at constant tables with static storage, so callers may keep them for the whole
// run of the program.
std::span<const SpriteRequest> built_in_sprites(BuiltInTable table) noexcept {
  // There is no default label, so a compiler that warns about unhandled enumerators can point out
  // a new table that has no case here.
  switch (table) {
    case BuiltInTable::Movement:
      return kMovementSprites;
    case BuiltInTable::Actions:
      return kActionSprites;
    case BuiltInTable::Markers:
      return kMarkerSprites;
    case BuiltInTable::TeamColours:
      return kTeamColourSprites;
    case BuiltInTable::IdleAnimations:
      return kIdleSprites;
  }
  // Reached only for a value that matches none of the cases. The caller then gets an empty span
  // and simply has nothing to load.
  return {};
}

// Binary search over the table sorted by id. An id in a gap is a normal outcome and not an error:
// 46 lands on the row for 48, the ids differ, and the result is empty.
std::optional<std::string_view> sprite_file_stem(std::uint32_t id) noexcept {
  const auto* found = std::lower_bound(std::begin(kSpriteFiles), std::end(kSpriteFiles), id,
                                       [](const SpriteFileEntry& e, std::uint32_t v) { return e.id < v; });
  // The end test has to come first. For an id above the last row, such as 700, the search returns
  // the end pointer, which must not be read.
  if (found == std::end(kSpriteFiles) || found->id != id) return std::nullopt;
  return found->stem;
}

// Builds the path in the same form as the built-in tables, so 25 becomes the wjumpu.spr file
// inside the data\spr folder. An id without a row gives an empty result, which the companion
// loader treats as nothing to load.
std::optional<std::string> sprite_file_path(std::uint32_t id) {
  const auto stem = sprite_file_stem(id);
  if (!stem) return std::nullopt;
  return fmt::format("data\\spr\\{}.spr", *stem);
}

// Counts rows, not distinct files: ids 277, 278 and 279 are three rows for one file.
std::size_t sprite_file_table_size() noexcept {
  return std::size(kSpriteFiles);
}

// Answers for the list only. Id 115 also has companions but is not in it, so a caller that wants
// the full rule has to test that id as well, as load_companion_sprites does.
bool in_companion_base_list(std::uint32_t id) noexcept {
  return std::find(std::begin(kCompanionBases), std::end(kCompanionBases), id) != std::end(kCompanionBases);
}

// Maps a weapon slot to three sprites, given in the order lnk, thr, bak, which is not the order of
// their ids. All nine ids used here are companion bases, so each of them can bring in its two
// variants when it is passed on as a base sprite.
std::optional<ThrowSpriteSet> throw_sprite_set(std::uint32_t weapon_slot) noexcept {
  switch (weapon_slot) {
    case 6:
      return ThrowSpriteSet{
          {175, "data\\spr\\wclslnk.spr"}, {172, "data\\spr\\wthrcls.spr"}, {178, "data\\spr\\wclsbak.spr"}};
    // Slots 7 and 33 share one set, so a change to these sprites affects both.
    case 7:
    case 33:
      return ThrowSpriteSet{
          {193, "data\\spr\\wbanlnk.spr"}, {190, "data\\spr\\wthrban.spr"}, {196, "data\\spr\\wbanbak.spr"}};
    case 8:
      return ThrowSpriteSet{
          {184, "data\\spr\\whcllnk.spr"}, {181, "data\\spr\\wthrhcl.spr"}, {187, "data\\spr\\whclbak.spr"}};
    // Every other slot has no set of its own here. The empty result is an ordinary answer that
    // callers must handle.
    default:
      return std::nullopt;
  }
}

// Decides from the id alone, without looking at any bytes. Packed32 is a starting point that
// callers refine by detection, while Packed80 is used as it stands except for the blob sprite.
SprProfile default_sprite_profile(std::uint32_t id) noexcept {
  if (id == kWaterProfileSprite ||
      std::find(std::begin(kProfile2Sprites), std::end(kProfile2Sprites), id) != std::end(kProfile2Sprites)) {
    return SprProfile::Packed32;
  }
  return SprProfile::Packed80;
}

// Probes the profiles in a fixed order and stops at the first one whose envelope reads whole. That
// choice is final: if the envelope fits Packed80 but its metadata does not parse, the result is
// that error and Packed32 is not tried. Changing the order can change the answer for bytes that
// fit more than one profile.
std::expected<SprProfile, base::TextError> detect_ordinary_sprite_profile(base::Bytes bytes) {
  // Input above the size limit skips the envelope probes and is only tried as Theme80. Input of
  // exactly the limit still goes through them.
  if (bytes.size() > kMaxMatchSpriteBytes) return theme_profile(bytes, SprProfile::Theme80);
  // Theme32 is probed before both packed profiles, so bytes that would also pass as packed are
  // treated as a theme sprite.
  if (reads_as_whole_envelope(bytes, SprProfile::Theme32)) return theme_profile(bytes, SprProfile::Theme32);
  if (reads_as_whole_envelope(bytes, SprProfile::Packed80))
    return packed_profile(bytes, SprProfile::Packed80);
  if (reads_as_whole_envelope(bytes, SprProfile::Packed32))
    return packed_profile(bytes, SprProfile::Packed32);
  // The last resort, for bytes that matched no envelope. It can still fail, and the Theme80
  // parser's message is then what the caller sees.
  return theme_profile(bytes, SprProfile::Theme80);
}

// Always gives a profile and reports no error, so a result does not prove that the bytes parse.
// The caller learns that only when it reads the sprite with the returned profile, for instance
// through sprite_metadata_facts.
SprProfile sprite_profile_for(std::uint32_t id, base::Bytes bytes) {
  SprProfile profile = default_sprite_profile(id);
  // Only ids that default to Packed32 are examined. For id 48 the answer is Packed80 whatever the
  // bytes hold.
  if (profile == SprProfile::Packed32) {
    // A failed detection is dropped on purpose of the fallback: the profile stays at Packed32.
    if (const auto detected = detect_ordinary_sprite_profile(bytes)) profile = *detected;
  }
  // This comes last so that it overrides whatever was chosen above. The blob is Packed16 when its
  // bytes read as a whole Packed16 envelope and Packed80 in every other case, including damaged
  // bytes.
  if (id == kBlobSprite) {
    profile =
        reads_as_whole_envelope(bytes, SprProfile::Packed16) ? SprProfile::Packed16 : SprProfile::Packed80;
  }
  return profile;
}

// Reads the envelope first and then the metadata inside it, both with the same profile. A failure
// at either step returns that step's message without the sprite's name, so callers add the id and
// path themselves.
std::expected<SpriteMetadataFacts, base::TextError> sprite_metadata_facts(base::Bytes bytes,
                                                                          SprProfile profile) {
  const auto envelope = formats::read_spr_envelope_for_profile(bytes, profile);
  if (!envelope) return std::unexpected(base::TextError(envelope.error().message()));
  const auto metadata = formats::parse_spr_metadata(*envelope, profile);
  if (!metadata) return std::unexpected(base::TextError(metadata.error().message()));
  // Held in an unsigned 32-bit value for the step count below. With back-and-forth play, 4 frames
  // give 7 steps: 0 1 2 3 2 1 0. Zero frames must not enter that formula, because 2 * 0 - 1 would
  // wrap to 4294967295, so zero is passed through unchanged.
  const std::uint32_t frames = metadata->frame_count;
  SpriteMetadataFacts facts;
  facts.rate = metadata->header_word;
  // The wrap flag and the back-and-forth flag are tested independently, so a sprite may have loop
  // set to 1 and a doubled divisor at once.
  facts.loop = (metadata->flags & formats::kSprFlagWrap) != 0 ? 1 : 0;
  // Back-and-forth play shows the last frame once: n frames take 2n - 1 steps.
  facts.divisor = (metadata->flags & formats::kSprFlagPingPong) != 0 && frames > 0 ? 2 * frames - 1 : frames;
  // A count of zero is still a success here. Callers that need at least one frame, or that divide
  // by the divisor, must reject zero themselves, as load_companion_sprites does.
  facts.frame_count = metadata->frame_count;
  return facts;
}

// The id is written in hexadecimal with a prefix, so sprite 49 appears as 0x31. Keep that in mind
// when searching the decimal tables for an id taken from a message.
std::string match_sprite_error(std::uint32_t id, std::string_view path, std::string_view detail) {
  return fmt::format("Match sprite {:#x} ({}): {}", id, path, detail);
}

std::string unsupported_frame_count(std::string_view path) {
  return fmt::format("{} has an unsupported frame count.", path);
}

// Adds the up and down variants of the sprites in base and returns only the new entries. The
// sprites in loaded have no variants looked up; they count towards the size total and block
// duplicates. Missing names and missing files are skipped, but an unreadable sprite, a sprite
// without frames or a broken size limit ends the call, and the companions gathered so far are
// lost.
std::expected<std::vector<MatchSpriteEntry>, base::TextError> load_companion_sprites(
    const formats::OwnedDirArchive& archive, std::span<const MatchSpriteEntry> base,
    std::span<const MatchSpriteEntry> loaded) {
  // Starts from the bytes the caller already holds, so the limit covers the whole set and not just
  // the companions. This first pass checks only for overflow. A total that is already past the
  // limit is noticed when the first companion is about to be added.
  std::uint64_t total = 0;
  for (const auto* list : {&base, &loaded}) {
    for (const MatchSpriteEntry& entry : *list) {
      // The parameter named base does not hide the namespace here, because a name in front of ::
      // is looked up only among namespaces and types.
      const auto sum = base::checked_add<std::uint64_t>(total, entry.bytes.size());
      if (!sum) return std::unexpected(base::TextError(kMatchSpriteSizeOverflow));
      total = *sum;
    }
  }
  const formats::DirArchive view = formats::view_owned_dir_archive(archive);
  std::vector<MatchSpriteEntry> companions;
  for (const MatchSpriteEntry& owner : base) {
    std::array<std::uint32_t, 2> ids{};
    // Id 115 is tested by itself because it is outside the base list; its companions are 116 and
    // 117.
    if (owner.resource == kBlowWideSprite) {
      ids = {kBlowWideSprite + 1, kBlowWideSprite + 2};
    } else if (in_companion_base_list(owner.resource)) {
      // For example, a base sprite with id 24 asks for 25 and 26.
      ids = {owner.resource + 1, owner.resource + 2};
    } else {
      continue;
    }
    for (const std::uint32_t id : ids) {
      const auto path = sprite_file_path(id);
      // An id without a row in kSpriteFiles has no file to look for, so it is passed over without
      // an error.
      if (!path) continue;
      // All three lists are checked, including the companions added so far, so an id appears once
      // even if base repeats its owner. The test comes before the size is added, so a sprite that
      // is already present is not counted twice.
      if (contains_id(base, id) || contains_id(loaded, id) || contains_id(companions, id)) continue;
      const formats::DirEntry* entry = formats::find_dir_entry(view, *path);
      // The archive need not contain every variant. A missing file leaves the match without that
      // companion and does not fail the load.
      if (entry == nullptr) continue;
      const auto sum = base::checked_add<std::uint64_t>(total, entry->payload.size());
      if (!sum) return std::unexpected(base::TextError(kMatchSpriteSizeOverflow));
      // The limit is inclusive: a total exactly equal to it is accepted. The test runs before the
      // sprite is parsed or stored, and total is updated only once it passes.
      if (*sum > kMaxMatchSpritesTotal) return std::unexpected(base::TextError(kMatchSpritesTooLarge));
      total = *sum;
      // The profile has to be settled before the metadata can be read. This follows
      // sprite_profile_for without its blob case, which no companion can reach: the highest
      // companion id is 438 + 2 = 440, well below 603.
      SprProfile profile = default_sprite_profile(id);
      if (profile == SprProfile::Packed32) {
        if (const auto detected = detect_ordinary_sprite_profile(entry->payload)) profile = *detected;
      }
      // Used as a validity check. Of the facts only the frame count is looked at; the rate, loop
      // and divisor are dropped, so whoever plays the sprite has to work them out again.
      const auto facts = sprite_metadata_facts(entry->payload, profile);
      if (!facts)
        return std::unexpected(base::TextError(match_sprite_error(id, *path, facts.error().message())));
      // sprite_metadata_facts accepts a sprite with no frames, so it has to be refused here.
      if (facts->frame_count == 0) return std::unexpected(base::TextError(unsupported_frame_count(*path)));
      companions.push_back(MatchSpriteEntry{{entry->payload.begin(), entry->payload.end()}, id});
    }
  }
  // The order follows base, with the up variant of each owner before the down variant. An empty
  // result is a success and means there was nothing to add.
  return companions;
}

}  // namespace zk::resources
